#pragma once

// The console's system calls, the only part of the console services that
// differs between systems: console_posix.cpp and console_win32.cpp each
// give them (and the services that are system calls through and through)
// for one system, and CMake picks the one.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform::os {

// One read of standard input into `into`, at most `size` bytes and never
// more than one call takes: the count read, 0 at its end, -1 with errno.
long long ReadSome(char* into, std::size_t size);

// One write of `bytes` to standard output, as ReadSome.
long long WriteSome(const std::uint8_t* bytes, std::size_t size);

// Shared (console.cpp):

// `argv` after the program's name, as it is.
std::vector<std::filesystem::path> ArgvArguments(int argc, char** argv);

// Writes `text` to `stream` as the bytes it is, at once; the error of a
// write that failed, none when all went out.
std::error_code WriteBytes(std::FILE* stream, std::string_view text);

} // namespace platform::os
