#include "platform/files/fileid.h"

#include "platform/files/error.h"
#include "platform/files/files_os.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <sys/stat.h>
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

bool PathFits([[maybe_unused]] const std::filesystem::path& path) noexcept
{
#if defined(_WIN32) || !defined(PATH_MAX)
    return true;
#else
    return path.native().size() < PATH_MAX;
#endif
}

} // namespace platform
