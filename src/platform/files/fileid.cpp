#include "platform/files/fileid.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <sys/stat.h>
#endif

namespace platform {

std::optional<FileId> FileIdOf(const std::filesystem::path& path) noexcept
{
#ifdef _WIN32
    // No access asked for: the file may be open elsewhere, or a folder.
    const HANDLE h =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known)
        return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
#endif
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
