#pragma once

// How the system writes file names and marks hidden files, the only part
// of the file lists that differs between systems: names_posix.cpp and
// names_win32.cpp each give it for one system, and CMake picks the one.

#include <QString>

#include <filesystem>

namespace platform::os {

// True for a file the system's own lists hide: on Windows by its
// attributes (hidden or system), elsewhere by the dot its name starts with.
// `name` is the file's name, `full` its path.
bool IsHidden(const std::filesystem::path& name, const std::filesystem::path& full);

// The name as text, or empty where the text would not lead back to it.
QString NameText(const std::filesystem::path& name);

} // namespace platform::os
