#pragma once

// The system's table of drives and how its drives are asked, the only part
// of the drive list that differs between systems: drives_linux.cpp,
// drives_win32.cpp and drives_other.cpp each give it for one system, and
// CMake picks the one.

#include "platform/chooser/drives.h"

#include <QString>

namespace platform::os {

// How names of folders compare on this system's drives.
extern const Qt::CaseSensitivity kDriveCase;

// True where drives are letters: "C:" names the drive whose top is "C:/".
extern const bool kDriveLetters;

// The system's table of drives, made at the first call.
const DriveTable& SystemDrives();

// Makes the calling thread's file calls fail at once for a drive without a
// medium instead of the system asking the user to insert one; for the
// threads that ask drives.
void FailWithoutAsking();

// True when the top folder `root` can be listed now. Listing it also wakes
// a drive that is asleep, and fails for one without a medium or with a
// broken file system. Shared by the tables (drives.cpp).
bool CanListTop(const QString& root);

} // namespace platform::os
