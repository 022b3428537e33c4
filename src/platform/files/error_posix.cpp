// What the error codes mean on POSIX systems: errno's codes alone.

#include "platform/files/error_os.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace os {

int Denied(const std::filesystem::path&)
{
    // The path is not needed: opening a folder for writing gives EISDIR here, which FromErrno maps
    // to 75 itself.
    return errPermissionDenied;
}

bool MediumGone(const std::filesystem::path& path)
{
    // Its folder cannot be looked at either.
    if (path.empty())
        return false;
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return false;
    // errno is still that of the failed stat. A folder that is merely missing or refused (ENOENT,
    // EACCES) is no sign of a lost medium, and the error stays 57.
    return errno == ENOTCONN || errno == EIO || errno == ENODEV || errno == ENXIO;
}

const char* OwnText(const std::error_code& ec)
{
    return OwnErrnoText(ec.value());
}

Cause CauseOf(const std::error_code& ec, int number)
{
    return ErrnoCause(ec.value(), number);
}

bool KnownAsDeviceIO(const std::error_code& ec)
{
    return ErrnoKnownAsDeviceIO(ec.value());
}

} // namespace os

int ErrorNumberFor(const std::error_code& ec, const std::filesystem::path& path)
{
    return os::FromErrno(ec.value(), path);
}

Cause FolderRefusal(const std::filesystem::path& folder) noexcept
{
    try {
        const char* name = folder.empty() ? "." : folder.c_str();
        // A new name in a folder needs the right to write and to search it. AT_EACCESS asks for
        // the effective user, whose rights count when a file is opened, not for the real one.
        if (::faccessat(AT_FDCWD, name, W_OK | X_OK, AT_EACCESS) == 0)
            return Cause::Other;
        if (errno == EROFS)
            return Cause::WriteProtected;
        // Other failures, such as a folder that does not exist, are no refusal.
        return errno == EACCES || errno == EPERM ? Cause::FolderDenied : Cause::Other;
    } catch (...) {
        return Cause::Other;
    }
}

} // namespace platform
