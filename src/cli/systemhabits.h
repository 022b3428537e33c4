#pragma once

// What the converter does as the system's own command-line programs do:
// on Windows the help behind "/?", and no file behind a name that Windows
// takes for a device or for a stream of a file. One file per system.

#include <filesystem>

namespace cli {

// Whether `arg` asks for the help as the system's own programs are asked
// ("/?" on Windows); never on other systems.
bool AsksSystemHelp(const std::filesystem::path& arg);

// Throws Error 52 with its German message when the system takes `name` for
// something other than a file (on Windows: CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9 with any extension, or a stream behind a colon).
// Every name is a file's on other systems.
void CheckFileName(const std::filesystem::path& name);

} // namespace cli
