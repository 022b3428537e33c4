#pragma once

// The mounted file systems that the drive list offers on Linux, read from
// the mount table alone: a mount that does not answer must not hold up the
// list, so nothing is asked of any mount here.

#include "platform/chooser/drives.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace platform {

// True for a mount point a user would pick: the root, or one below /home,
// /media, /run/media or /mnt whose file system is no pseudo file system.
bool IsOfferedMount(const QString& point, const QByteArray& type);

#ifdef __linux__
// The drives of a mount table in the form of /proc/self/mountinfo, sorted by
// root. Where a mount point is mounted over, the last mount counts, as it is
// the one seen there. Labels come from the links in `devices`/disk/by-label,
// looked up for the offered mounts only, and only for devices below
// `devices`. Mount points whose names could not be opened again are left out.
std::vector<Drive> DrivesOfMountTable(QByteArrayView mountinfo,
                                      const QString& devices = QStringLiteral("/dev"));

// The process's mount table as text; empty when it cannot be read.
QByteArray ReadMountTable();

// Tells, without waiting, whether the process's mount table has changed:
// the kernel marks its file as changed to a poll for POLLPRI.
class MountTableWatch {
public:
    MountTableWatch();
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;

    // True when the table may have changed since the watch was made or last
    // asked; always true when the table cannot be watched.
    bool Changed();

private:
    int fd_;
};
#endif

} // namespace platform
