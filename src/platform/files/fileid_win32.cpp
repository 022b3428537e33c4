// File identities and stamps on Windows, from the file's handle.

#include "platform/files/fileid.h"

#include "platform/files/error.h"
#include "platform/files/files_os.h"

#include <io.h>
#include <windows.h>

namespace platform {

namespace {

bool StampOfHandle(HANDLE file, FileStamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    // The system's last error is left for the caller to read.
    if (!GetFileInformationByHandle(file, &info))
        return false;
    // The file's number comes in two halves: high 1 and low 2 give 4294967298. Widening to 64 bits
    // before the shift keeps the high half.
    stamp.id = {info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    stamp.length =
        static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    // In FILETIME's unit of 100 ns, unlike the nanoseconds on POSIX.
    stamp.written =
        static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    return true;
}

[[noreturn]] void RaiseWin32(DWORD err, const std::filesystem::path& path)
{
    // The system category sends the code to the Win32 table instead of errno's.
    RaiseSystemError(std::error_code(static_cast<int>(err), std::system_category()), path);
}

} // namespace

FileStamp StampOf(const std::filesystem::path& path)
{
    FileStamp stamp;
    // No access asked for: the file may be open elsewhere, or a folder.
    const HANDLE file = CreateFileW(os::SystemPath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        RaiseWin32(GetLastError(), path);
    const bool known = StampOfHandle(file, stamp);
    // Saved before CloseHandle, which may set an error of its own; it means something only when
    // the query failed.
    const DWORD err = GetLastError();
    // Closed before the throw below, so that the handle is not leaked.
    CloseHandle(file);
    if (!known)
        RaiseWin32(err, path);
    return stamp;
}

FileStamp StampOfDescriptor(int fd)
{
    FileStamp stamp;
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    // The handle still belongs to the descriptor and must not be closed here. Both failures give
    // 57, with no system code behind it.
    if (file == INVALID_HANDLE_VALUE || !StampOfHandle(file, stamp))
        Raise(errDeviceIO);
    return stamp;
}

bool MayIgnoreCase(const std::filesystem::path&) noexcept
{
    return true;
}

bool PathFits(const std::filesystem::path&) noexcept
{
    return true;
}

} // namespace platform
