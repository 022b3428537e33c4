#include "platform/files/error.h"

#include <cerrno>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

Error::Error(int number, const std::string& description, Cause cause)
    : std::runtime_error(description), number_(number), cause_(cause)
{
}

std::string ErrorText(int number)
{
    switch (number) {
    case errOutOfMemory:
        return "Nicht genügend Speicher";
    case errInternal:
        return "Interner Fehler";
    case errBadFileNameOrNumber:
        return "Dateiname oder -nummer falsch";
    case errFileNotFound:
        return "Datei nicht gefunden";
    case errBadFileMode:
        return "Dateimodus falsch";
    case errFileAlreadyOpen:
        return "Datei bereits geöffnet";
    case errDeviceIO:
        return "Geräte-E/A-Fehler";
    case errFileAlreadyExists:
        return "Datei existiert bereits";
    case errDiskFull:
        return "Datenträger voll";
    case errInputPastEnd:
        return "Einlesen hinter Dateiende";
    case errTooManyFiles:
        return "Zu viele Dateien";
    case errDeviceUnavailable:
        return "Gerät nicht verfügbar";
    case errPermissionDenied:
        return "Zugriff verweigert";
    case errDiskNotReady:
        return "Datenträger nicht bereit";
    case errRenameAcrossDisks:
        return "Umbenennen bei anderem Laufwerk nicht möglich";
    case errPathFileAccess:
        return "Fehler beim Zugriff auf Pfad/Datei";
    case errPathNotFound:
        return "Pfad nicht gefunden";
    case errBadFileFormat:
        return "Ungültiges Dateiformat";
    case errNotSupported:
        return "Objekt unterstützt diese Aktion nicht";
    default:
        return "Anwendungs- oder objektdefinierter Fehler";
    }
}

Error CurrentError() noexcept
{
    const auto mapped = [](int number) { return Error(number, ErrorText(number)); };
    try {
        try {
            throw;
        } catch (const Error& e) {
            return e;
        } catch (const std::bad_alloc&) {
            return mapped(errOutOfMemory);
        } catch (const std::filesystem::filesystem_error& e) {
            return SystemError(e.code(), e.path1());
        } catch (const std::system_error& e) {
            return SystemError(e.code());
        } catch (const std::exception& e) {
            return Error(errInternal, e.what());
        } catch (...) {
            return mapped(errInternal);
        }
    } catch (...) {
        // No memory left even for the text.
        return Error(errOutOfMemory, {});
    }
}

void Raise(int number)
{
    throw Error(number, ErrorText(number), number == errDiskFull ? Cause::DiskFull : Cause::Other);
}

namespace {

constexpr const char* kFileTooLarge = "Die Datei ist zu groß.";
constexpr const char* kPipeClosed = "Die lesende Seite der Pipe ist geschlossen.";
constexpr const char* kNameTooLong = "Der Pfad oder ein Name darin ist zu lang.";
constexpr const char* kWriteProtected = "Schreibgeschützter Datenträger";
constexpr const char* kInUse = "Die Datei wird von einem anderen Programm verwendet.";
constexpr const char* kNotSupported = "Der Datenträger unterstützt diesen Vorgang nicht.";

// A missing file in an existing folder is "file not found", a missing
// folder on the way "path not found".
int NotFound(const std::filesystem::path& path)
{
    if (path.empty())
        return errFileNotFound;
    std::error_code ec;
    const auto parent = path.parent_path();
    if (parent.empty() || std::filesystem::is_directory(parent, ec))
        return errFileNotFound;
    return errPathNotFound;
}

// Windows denies opening a folder as a file; elsewhere the open succeeds and
// the caller finds the folder. Either way a folder is a path/file access
// error, not a missing permission.
int Denied([[maybe_unused]] const std::filesystem::path& path)
{
#ifdef _WIN32
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_directory(path, ec))
        return errPathFileAccess;
#endif
    return errPermissionDenied;
}

// An I/O error of a medium that is gone (a stick pulled out, a file system
// process that ended) rather than of one that failed to read or write: its
// folder cannot be looked at either.
bool MediumGone([[maybe_unused]] const std::filesystem::path& path)
{
#ifdef _WIN32
    return false;
#else
    if (path.empty())
        return false;
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return false;
    return errno == ENOTCONN || errno == EIO || errno == ENODEV || errno == ENXIO;
#endif
}

int FromErrno(int err, const std::filesystem::path& path)
{
    switch (err) {
    case ENOENT:
        return NotFound(path);
    case ENOTDIR:
        return errPathNotFound;
    case EACCES:
    case EPERM:
        return Denied(path);
    case EROFS:
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return errPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return errDiskFull;
    case EIO:
        return MediumGone(path) ? errDeviceUnavailable : errDeviceIO;
    case EPIPE:
        return errDeviceIO;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
#ifdef ENOTCONN
    case ENOTCONN:
#endif
#ifdef ESTALE
    case ESTALE:
#endif
#ifdef EHOSTDOWN
    case EHOSTDOWN:
#endif
#ifdef ETIMEDOUT
    case ETIMEDOUT:
#endif
#ifdef ECONNRESET
    case ECONNRESET:
#endif
        return errDeviceUnavailable;
    case EBADF:
    case EILSEQ:
    case ENAMETOOLONG:
    case EINVAL:
        return errBadFileNameOrNumber;
    case EMFILE:
    case ENFILE:
        return errTooManyFiles;
    case EEXIST:
        return errFileAlreadyExists;
    case ENOMEM:
        return errOutOfMemory;
    case EXDEV:
        return errRenameAcrossDisks;
    case EISDIR:
#ifdef ELOOP
    case ELOOP:
#endif
    case ENOTEMPTY:
        return errPathFileAccess;
    case ENOSYS:
#ifdef EOPNOTSUPP
    case EOPNOTSUPP:
#endif
#if defined(ENOTSUP) && (!defined(EOPNOTSUPP) || ENOTSUP != EOPNOTSUPP)
    case ENOTSUP:
#endif
        return errNotSupported;
    default:
        return errDeviceIO;
    }
}

#ifdef _WIN32
// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr int kDiskQuotaExceeded = 1295;

int FromWin32(int err, const std::filesystem::path& path)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
        return NotFound(path);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
        return errPathNotFound;
    case ERROR_ACCESS_DENIED:
        return Denied(path);
    case ERROR_UNABLE_TO_REMOVE_REPLACED: // a file in use is told apart before
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_WRITE_PROTECT:
        return errPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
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
        return errDeviceIO;
    default:
        return errDeviceIO;
    }
}
#endif

// Where the classic number's standard text would mislead: a file over the
// size the system allows is no full disk, a closed pipe no broken device,
// and a name too long no wrong one.
const char* OwnText(const std::error_code& ec)
{
#ifdef _WIN32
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
            return nullptr;
        }
    }
#endif
    switch (ec.value()) {
    case EFBIG:
        return kFileTooLarge;
    case EPIPE:
        return kPipeClosed;
    case ENAMETOOLONG:
        return kNameTooLong;
    case EROFS:
        return kWriteProtected;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return kInUse;
    case ENOSYS:
#ifdef EOPNOTSUPP
    case EOPNOTSUPP:
#endif
#if defined(ENOTSUP) && (!defined(EOPNOTSUPP) || ENOTSUP != EOPNOTSUPP)
    case ENOTSUP:
#endif
        return kNotSupported;
    default:
        return nullptr;
    }
}

// What the user can do about an error, as far as its code tells.
Cause CauseOf(const std::error_code& ec, int number)
{
#ifdef _WIN32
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
            return number == errPermissionDenied ? Cause::Denied : Cause::Other;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kDiskQuotaExceeded:
            return Cause::DiskFull;
        default:
            return Cause::Other;
        }
    }
#endif
    switch (ec.value()) {
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return Cause::InUse;
    case EROFS:
        return Cause::WriteProtected;
    case EACCES:
    case EPERM:
        return number == errPermissionDenied ? Cause::Denied : Cause::Other;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return Cause::DiskFull;
    default:
        return Cause::Other;
    }
}

// Errors whose classic number is 57 by their nature, not as the fallback.
bool KnownAsDeviceIO(const std::error_code& ec)
{
#ifdef _WIN32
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
#endif
    return ec.value() == EIO || ec.value() == EPIPE;
}

} // namespace

int ErrorNumberFor(const std::error_code& ec, const std::filesystem::path& path)
{
#ifdef _WIN32
    if (ec.category() == std::system_category())
        return FromWin32(ec.value(), path);
#endif
    return FromErrno(ec.value(), path);
}

Error SystemError(const std::error_code& ec, const std::filesystem::path& path)
{
    const int number = ErrorNumberFor(ec, path);
    const Cause cause = CauseOf(ec, number);
    if (const char* own = OwnText(ec))
        return Error(number, own, cause);
    // An error the classic numbers know nothing of: the system's own number
    // tells where to look.
    if (number == errDeviceIO && !KnownAsDeviceIO(ec))
        return Error(number,
                     ErrorText(number) + " (Systemfehler " + std::to_string(ec.value()) + ")",
                     cause);
    return Error(number, ErrorText(number), cause);
}

Cause FolderRefusal(const std::filesystem::path& folder) noexcept
{
    try {
#ifdef _WIN32
        // A CD, whose file system may answer "access denied" rather than
        // "write-protected" (a locked card or stick says the latter).
        std::wstring volume(MAX_PATH + 1, L'\0');
        if (GetVolumePathNameW(folder.c_str(), volume.data(), MAX_PATH + 1) &&
            GetDriveTypeW(volume.c_str()) == DRIVE_CDROM)
            return Cause::WriteProtected;
        // Asking for the right to add a file checks the folder's security.
        const HANDLE h = CreateFileW(folder.c_str(), FILE_ADD_FILE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return Cause::Other;
        }
        const DWORD err = GetLastError();
        if (err == ERROR_WRITE_PROTECT)
            return Cause::WriteProtected;
        return err == ERROR_ACCESS_DENIED ? Cause::FolderDenied : Cause::Other;
#else
        const char* name = folder.empty() ? "." : folder.c_str();
        if (::faccessat(AT_FDCWD, name, W_OK | X_OK, AT_EACCESS) == 0)
            return Cause::Other;
        if (errno == EROFS)
            return Cause::WriteProtected;
        return errno == EACCES || errno == EPERM ? Cause::FolderDenied : Cause::Other;
#endif
    } catch (...) {
        return Cause::Other;
    }
}

void RaiseSystemError(const std::error_code& ec, const std::filesystem::path& path)
{
    throw SystemError(ec, path);
}

void RaiseErrno(int err, const std::filesystem::path& path)
{
    throw SystemError(std::error_code(err, std::generic_category()), path);
}

} // namespace platform
