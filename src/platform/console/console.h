#pragma once

// The command line and the console of a console program, so that file
// names and umlauts come through unchanged on every system.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// The program's arguments after its name, as the system passed them: on
// Windows from the wide command line, so that any file name survives
// (`argv` is in the ANSI code page there); elsewhere `argv` as it is.
std::vector<std::filesystem::path> Arguments(int argc, char** argv);

// Makes the console show the UTF-8 text the program writes (on Windows by
// its output code page), and standard output unbuffered like standard
// error, so that a text that failed is not written again behind the next.
// Call before anything is written. Throws nothing.
void SetUpConsole() noexcept;

// Writes the UTF-8 `text` to `stream` (standard output or error) at once,
// nothing of it kept back. On a Windows console as wide characters, which
// every console shows whatever its code page and its C library; to files,
// pipes and on other systems as the bytes they are. Returns the error of a
// write that failed (a full disk, a closed pipe), none when all went out.
// Throws nothing but std::bad_alloc.
[[nodiscard]] std::error_code PrintText(std::FILE* stream, std::string_view text);

// `path` as text for the console: UTF-8 on Windows, its bytes as they are
// elsewhere. Throws nothing but std::bad_alloc.
std::string ConsoleText(const std::filesystem::path& path);

} // namespace platform
