#pragma once

// The drives that the file chooser offers. On Windows these are the drive
// letters; elsewhere the mounted file systems a user would pick: the root,
// a separate home and removable or network media. Each drive remembers its
// current folder, as Windows keeps one per drive letter.

#include <QString>

#include <vector>

namespace platform {

struct Drive {
    QString root; // top folder, with '/' separators ("/", "/media/anna/STICK", "C:/")
    QString text; // as the drive list shows it ("/media/anna/STICK [STICK]", "C: [SYSTEM]")
};

// Where the drives come from; the system's table unless a test installs one.
class DriveTable {
public:
    virtual ~DriveTable() = default;

    // The drives to offer, in the order shown. Asks as little as it can of
    // the drives themselves (on Linux nothing), so that one that does not
    // answer holds up no other.
    virtual std::vector<Drive> List() const = 0;

    // True when List() may give other drives than it last did. Never waits.
    virtual bool Changed() const = 0;

    // True when the drive's top folder can be read now.
    virtual bool IsReachable(const Drive& drive) const = 0;

    // The next List() asks the drives themselves again (on Windows for
    // their labels), and Changed() is true until then.
    virtual void Renew() const {}
};

// The table in use.
const DriveTable& Drives();

// Test seam: makes `table` the table in use (nullptr: the system's) and
// returns the one before. The caller keeps ownership.
const DriveTable* SetDriveTable(const DriveTable* table);

// The table's drives, in the order shown. Use this rather than the table
// itself: it notes each drive, so that FindDrive knows it once it has gone.
// The table is read again only when it reports a change, so that a change
// of folder costs no reading of the system's mount table.
std::vector<Drive> ListDrives();

// As ListDrives, but reads the table in any case, and asks the drives
// afresh (DriveTable::Renew): for the drop-down list, and when the system
// reports a change of drives.
std::vector<Drive> ReadDrivesAfresh();

// The listed drive whose top folder holds `folder` (on Windows: the drive
// letter it starts with); the longest such root wins. Empty root when none.
// Compares names only: no drive is asked anything.
Drive DriveOf(const QString& folder);

// The drive that `drive` names: its text, its root, or on Windows its
// letter with the colon, in any letter case. A drive that was listed once
// and has gone since is still found, so that it can be reported as
// unreachable. Empty root when none.
Drive FindDrive(const QString& drive);

// True when `drive` is listed now and its top folder can be read within
// kDriveAnswerTime (lookup.h); the window repaints while it waits.
bool IsReachable(const Drive& drive);

// Notes `folder` as the current folder of the drive that holds it (the
// longest root, see DriveOf), as Windows keeps one per drive letter. Call
// each time a folder is made the process's current folder, so that a drive
// reopens the folder last opened on it, across nested drives too. Returns
// that drive (empty root when none holds it, or when memory ran out).
// Throws nothing.
Drive NoteCurrentFolder(const QString& folder);

// The drive's current folder: the process's current folder when that is on
// the drive, else the folder last noted for it, else its top folder. A
// noted folder that has gone, or that does not answer, gives way to its
// nearest existing parent. Throws nothing.
QString CurrentFolderOfDrive(const Drive& drive);

} // namespace platform
