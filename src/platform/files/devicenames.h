#pragma once

// Names that Windows' file functions take for something else than a file.

#include <filesystem>

namespace platform {

// True when the last part of `path` is a name that Windows keeps for a
// device: CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in any letter
// case, with any extension ("con.csv", "NUL.txt.csv"), blanks before the
// extension included ("aux .csv"). Holds on every system; Windows is where
// it matters.
bool IsDeviceName(const std::filesystem::path& path);

// True when the last part of `path` names a stream of a file
// ("kunden.csv::$DATA", "kunden.csv:Zone.Identifier"): it holds a colon.
// A drive's colon ("C:", "C:kunden.csv") is no part of the file's name.
bool IsStreamName(const std::filesystem::path& path);

} // namespace platform
