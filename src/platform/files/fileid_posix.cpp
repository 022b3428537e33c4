// File identities and stamps on POSIX systems, from stat().

#include "platform/files/fileid.h"

#include "platform/files/error.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace platform {

namespace {

FileStamp StampOfStat(const struct stat& st)
{
    FileStamp stamp;
    // An inode number is unique only within its device, so both are needed.
    stamp.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    stamp.length = static_cast<std::int64_t>(st.st_size);
    // Nanoseconds since 1970: 2 s and 5 ns give 2000000005. The cast comes before the
    // multiplication so that it is done in 64 bits even where time_t is narrower.
    stamp.written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp StampOf(const std::filesystem::path& path)
{
    FileStamp stamp;
    struct stat st;
    // The path goes along so that ENOENT can become 53 or 76.
    if (::stat(path.c_str(), &st) != 0)
        RaiseErrno(errno, path);
    stamp = StampOfStat(st);
    return stamp;
}

FileStamp StampOfDescriptor(int fd)
{
    FileStamp stamp;
    struct stat st;
    // A descriptor that is not open gives EBADF and so 52.
    if (::fstat(fd, &st) != 0)
        RaiseErrno(errno);
    stamp = StampOfStat(st);
    return stamp;
}

bool MayIgnoreCase([[maybe_unused]] const std::filesystem::path& folder) noexcept
{
#ifdef __linux__
    struct statfs fs;
    // An empty path fails here and gives true; MaySpellSameFile passes "." for the folder of a
    // bare name.
    if (::statfs(folder.c_str(), &fs) != 0)
        return true;
    // Not every header knows each of them.
    constexpr long kExfat = 0x2011BAB0, kNtfs = 0x5346544E, kFuse = 0x65735546,
                   kCifs = static_cast<long>(0xFF534D42), kSmb2 = static_cast<long>(0xFE534D42),
                   kSmb = 0x517B, kMsdos = 0x4D44;
    // Both sides are cast to long so that they still match where long has 32 bits and the large
    // values turn negative.
    switch (static_cast<long>(fs.f_type)) {
    case kExfat:
    case kNtfs:
    case kFuse: // exFAT and NTFS sticks through FUSE
    case kCifs:
    case kSmb2:
    case kSmb:
    case kMsdos:
        return true;
    default:
        break;
    }
#ifdef FS_CASEFOLD_FL
    // The remaining file systems may fold case folder by folder, so the folder's own flag has to
    // be read.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    int flags = 0;
    // A file system that does not know this request fails it and counts as one that does not fold.
    const bool folds = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
    ::close(fd);
    return folds;
#else
    return false;
#endif
#elif defined(__APPLE__)
    return true;
#else
    return false;
#endif
}

bool PathFits([[maybe_unused]] const std::filesystem::path& path) noexcept
{
#ifdef PATH_MAX
    // PATH_MAX includes the closing zero: with 4096, a path of 4095 bytes still fits.
    return path.native().size() < PATH_MAX;
#else
    return true;
#endif
}

} // namespace platform
