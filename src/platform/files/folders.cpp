// Operations on names and folders: the length of a named file, whether a
// name fits, the current folder.

#include "platform/files/files.h"

#include "platform/files/files_os.h"

#include <system_error>

namespace fs = std::filesystem;

namespace platform {

std::int64_t FileLength(const fs::path& path)
{
    std::error_code ec;
    const auto len = fs::file_size(path, ec);
    if (ec)
        RaiseSystemError(ec, path);
    return static_cast<std::int64_t>(len);
}

bool NameFits(const fs::path& path) noexcept
{
    return os::NameFits(path);
}

void ChangeDir(const fs::path& path)
{
    std::error_code ec;
    fs::current_path(path, ec);
    if (ec == std::errc::no_such_file_or_directory)
        Raise(errPathNotFound);
    if (ec)
        RaiseSystemError(ec, path);
}

} // namespace platform
