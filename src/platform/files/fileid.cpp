#include "platform/files/fileid.h"

#include "platform/files/casefold.h"
#include "platform/files/error.h"
#include "platform/files/files_os.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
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
#endif

namespace platform {

namespace {

#ifdef _WIN32
bool StampOfHandle(HANDLE file, FileStamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    stamp.id = {info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    stamp.length =
        static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    stamp.written =
        static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    return true;
}

[[noreturn]] void RaiseWin32(DWORD err, const std::filesystem::path& path)
{
    RaiseSystemError(std::error_code(static_cast<int>(err), std::system_category()), path);
}
#else
FileStamp StampOfStat(const struct stat& st)
{
    FileStamp stamp;
    stamp.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    stamp.length = static_cast<std::int64_t>(st.st_size);
    stamp.written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}
#endif

} // namespace

FileStamp StampOf(const std::filesystem::path& path)
{
    FileStamp stamp;
#ifdef _WIN32
    // No access asked for: the file may be open elsewhere, or a folder.
    const HANDLE file = CreateFileW(os::SystemPath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        RaiseWin32(GetLastError(), path);
    const bool known = StampOfHandle(file, stamp);
    const DWORD err = GetLastError();
    CloseHandle(file);
    if (!known)
        RaiseWin32(err, path);
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        RaiseErrno(errno, path);
    stamp = StampOfStat(st);
#endif
    return stamp;
}

FileStamp StampOfDescriptor(int fd)
{
    FileStamp stamp;
#ifdef _WIN32
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE || !StampOfHandle(file, stamp))
        Raise(errDeviceIO);
#else
    struct stat st;
    if (::fstat(fd, &st) != 0)
        RaiseErrno(errno);
    stamp = StampOfStat(st);
#endif
    return stamp;
}

std::optional<FileId> FileIdOf(const std::filesystem::path& path) noexcept
{
    try {
        return StampOf(path).id;
    } catch (...) {
        return std::nullopt;
    }
}

bool MayIgnoreCase([[maybe_unused]] const std::filesystem::path& folder) noexcept
{
#if defined(__linux__)
    struct statfs fs;
    if (::statfs(folder.c_str(), &fs) != 0)
        return true;
    // Not every header knows each of them.
    constexpr long kExfat = 0x2011BAB0, kNtfs = 0x5346544E, kFuse = 0x65735546,
                   kCifs = static_cast<long>(0xFF534D42), kSmb2 = static_cast<long>(0xFE534D42),
                   kSmb = 0x517B, kMsdos = 0x4D44;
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
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    int flags = 0;
    const bool folds = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
    ::close(fd);
    return folds;
#else
    return false;
#endif
#elif defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    return false;
#endif
}

bool MaySpellSameFile(const std::filesystem::path& source,
                      const std::filesystem::path& target) noexcept
{
    namespace fs = std::filesystem;
    const auto id = FileIdOf(source);
    if (id && id == FileIdOf(target))
        return true;
    try {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        if (!MayIgnoreCase(folder))
            return false;
        const auto sourceFolder = FileIdOf(source.has_parent_path() ? source.parent_path() : ".");
        if (sourceFolder && sourceFolder == FileIdOf(folder) &&
            EqualIgnoringCase(source.filename(), target.filename()))
            return true;
        // The folders too may be spelt in other letter cases.
        const auto full = [](const fs::path& p, std::error_code& ec) {
            const fs::path absolute = fs::absolute(p, ec);
            return ec ? fs::path() : fs::weakly_canonical(absolute, ec);
        };
        std::error_code ecSource, ecTarget;
        const fs::path a = full(source, ecSource), b = full(target, ecTarget);
        return !ecSource && !ecTarget && EqualIgnoringCase(a, b);
    } catch (...) {
        return false;
    }
}

bool PathFits([[maybe_unused]] const std::filesystem::path& path) noexcept
{
#if defined(_WIN32) || !defined(PATH_MAX)
    return true;
#else
    return path.native().size() < PATH_MAX;
#endif
}

} // namespace platform
