// What the error codes mean on Windows: Win32's codes, the system
// category, and errno's for what the C runtime reports.

#include "platform/files/error_os.h"

#include <windows.h>

namespace platform {

namespace os {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr int kDiskQuotaExceeded = 1295;

// The classic number of Win32's `err` about `path`.
int FromWin32(int err, const std::filesystem::path& path)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
        return NotFound(path);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
        // Windows itself tells a missing folder from a missing file here, so the path need not be
        // looked at.
        return errPathNotFound;
    case ERROR_ACCESS_DENIED:
        return Denied(path);
    case ERROR_UNABLE_TO_REMOVE_REPLACED: // a file in use is told apart before
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_WRITE_PROTECT:
        // One number for several reasons; CauseOf parts them again into InUse, WriteProtected and
        // Denied.
        return errPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
        // ERROR_FILE_TOO_LARGE is treated as EFBIG is in error.cpp: 61, but with its own text and
        // Cause::Other.
        return errDiskFull;
    case ERROR_NOT_READY:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_SEM_TIMEOUT:
        return errDeviceUnavailable;
    case ERROR_NOT_SAME_DEVICE:
        return errRenameAcrossDisks;
    case ERROR_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CANT_RESOLVE_FILENAME:
        return errPathFileAccess;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return errNotSupported;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILENAME_EXCED_RANGE:
        return errBadFileNameOrNumber;
    case ERROR_TOO_MANY_OPEN_FILES:
        return errTooManyFiles;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return errFileAlreadyExists;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return errOutOfMemory;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        // The same result as the default, yet these codes are the ones KnownAsDeviceIO accepts.
        // The two lists must agree, or a code with no text of its own would get the system's
        // number added.
        return errDeviceIO;
    default:
        // An unlisted code, say 1450, ends here, and SystemError words it "Geräte-E/A-Fehler
        // (Systemfehler 1450)".
        return errDeviceIO;
    }
}
} // namespace

int Denied(const std::filesystem::path& path)
{
    std::error_code ec;
    // Windows answers "access denied" when a folder is opened as a file, so a look at the path has
    // to tell the two apart. Without a path, or when the look fails, the refusal stands as 70.
    if (!path.empty() && std::filesystem::is_directory(path, ec))
        return errPathFileAccess;
    return errPermissionDenied;
}

bool MediumGone(const std::filesystem::path&)
{
    // Asked only for errno's EIO. Win32 has codes of its own for a drive or share that is gone,
    // and FromWin32 maps those to 68 directly.
    return false;
}

const char* OwnText(const std::error_code& ec)
{
    // The category must be checked before the value, as the two numberings overlap: 32 is
    // ERROR_SHARING_VIOLATION in Win32 but EPIPE in errno.
    if (ec.category() == std::system_category()) {
        switch (ec.value()) {
        case ERROR_FILE_TOO_LARGE:
            return kFileTooLarge;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return kPipeClosed;
        case ERROR_FILENAME_EXCED_RANGE:
            return kNameTooLong;
        case ERROR_WRITE_PROTECT:
            return kWriteProtected;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return kInUse;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return kNotSupported;
        default:
            // Returns instead of going on to errno's table, which would read the Win32 value as
            // some other error.
            return nullptr;
        }
    }
    // Reached by codes of another category, such as those RaiseErrno makes.
    return OwnErrnoText(ec.value());
}

Cause CauseOf(const std::error_code& ec, int number)
{
    if (ec.category() == std::system_category()) {
        switch (ec.value()) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return Cause::InUse;
        case ERROR_WRITE_PROTECT:
            return Cause::WriteProtected;
        case ERROR_ACCESS_DENIED:
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
            // Denied gives 75 when the path is a folder, and that is no matter of rights.
            // ERROR_UNABLE_TO_REMOVE_REPLACED is always mapped to 70 and so comes out as Denied.
            return number == errPermissionDenied ? Cause::Denied : Cause::Other;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kDiskQuotaExceeded:
            return Cause::DiskFull;
        default:
            return Cause::Other;
        }
    }
    return ErrnoCause(ec.value(), number);
}

bool KnownAsDeviceIO(const std::error_code& ec)
{
    // SystemError asks this only for a 57 without a text of its own; true keeps the system's
    // number out of the message.
    if (ec.category() == std::system_category()) {
        switch (ec.value()) {
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return true;
        default:
            return false;
        }
    }
    return ErrnoKnownAsDeviceIO(ec.value());
}

} // namespace os

int ErrorNumberFor(const std::error_code& ec, const std::filesystem::path& path)
{
    // Picks the table by category, as OwnText, CauseOf and KnownAsDeviceIO do; all four must read
    // a code the same way.
    if (ec.category() == std::system_category())
        return os::FromWin32(ec.value(), path);
    return os::FromErrno(ec.value(), path);
}

Cause FolderRefusal(const std::filesystem::path& folder) noexcept
{
    try {
        // A CD, whose file system may answer "access denied" rather than
        // "write-protected" (a locked card or stick says the latter).
        std::wstring volume(MAX_PATH + 1, L'\0');
        // GetDriveTypeW wants the root of a volume, so that is looked up first: a folder on drive
        // D: gives the root of D:. This must come before the attempt to open, whose "access
        // denied" would pass for FolderDenied. If the lookup fails, the attempt below decides.
        if (GetVolumePathNameW(folder.c_str(), volume.data(), MAX_PATH + 1) &&
            GetDriveTypeW(volume.c_str()) == DRIVE_CDROM)
            return Cause::WriteProtected;
        // Asking for the right to add a file checks the folder's security.
        const HANDLE h = CreateFileW(folder.c_str(), FILE_ADD_FILE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // Opening is the whole test: OPEN_EXISTING creates nothing, and FILE_FLAG_BACKUP_SEMANTICS
        // is what lets CreateFileW open a folder at all.
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return Cause::Other;
        }
        // Read at once, before another call can overwrite it.
        const DWORD err = GetLastError();
        if (err == ERROR_WRITE_PROTECT)
            return Cause::WriteProtected;
        // A folder that is missing or held by another program has not refused by its rights, so it
        // counts as Other.
        return err == ERROR_ACCESS_DENIED ? Cause::FolderDenied : Cause::Other;
    } catch (...) {
        // Reached when the buffer for the volume's name cannot be allocated.
        return Cause::Other;
    }
}

} // namespace platform
