#pragma once

// What the system's error codes mean, the only part of the error services
// that differs between systems: error_posix.cpp and error_win32.cpp each
// give it for one system, and CMake picks the one. errno's codes, which
// every system has, are read in error.cpp for both.

#include "platform/files/error.h"

#include <filesystem>
#include <system_error>

namespace platform::os {

// Texts of our own where the classic number's standard text would mislead.
inline constexpr const char* kFileTooLarge = "Die Datei ist zu groß.";
inline constexpr const char* kPipeClosed = "Die lesende Seite der Pipe ist geschlossen.";
inline constexpr const char* kNameTooLong = "Der Pfad oder ein Name darin ist zu lang.";
inline constexpr const char* kWriteProtected = "Schreibgeschützter Datenträger";
inline constexpr const char* kInUse = "Die Datei wird von einem anderen Programm verwendet.";
inline constexpr const char* kNotSupported = "Der Datenträger unterstützt diesen Vorgang nicht.";

// error.cpp: errno's codes.

// A missing file in an existing folder is "file not found", a missing
// folder on the way "path not found".
int NotFound(const std::filesystem::path& path);

// The classic number of errno's `err` about `path`.
int FromErrno(int err, const std::filesystem::path& path);

// Our own text for errno's `err`, or nullptr for the classic number's.
const char* OwnErrnoText(int err);

// What the user can do about errno's `err` that gave the classic `number`.
Cause ErrnoCause(int err, int number);

// True for errno's codes whose classic number is 57 by their nature.
bool ErrnoKnownAsDeviceIO(int err);

// Each system's file: how its codes read.

// The classic number of a refused access to `path`: Windows denies opening
// a folder as a file, which is a path/file access error.
int Denied(const std::filesystem::path& path);

// True when an I/O error about `path` came from a medium that is gone (a
// stick pulled out, a file system process that ended) rather than from one
// that failed to read or write.
bool MediumGone(const std::filesystem::path& path);

// Our own text for `ec`, or nullptr for the classic number's.
const char* OwnText(const std::error_code& ec);

// What the user can do about `ec`, which gave the classic `number`.
Cause CauseOf(const std::error_code& ec, int number);

// True for errors whose classic number is 57 by their nature, not as the
// fallback.
bool KnownAsDeviceIO(const std::error_code& ec);

} // namespace platform::os
