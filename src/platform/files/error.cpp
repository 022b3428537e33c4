#include "platform/files/error.h"

#include <cerrno>
#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

Error::Error(int number, const std::string& description)
    : std::runtime_error(description), number_(number)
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
    case errPathFileAccess:
        return "Fehler beim Zugriff auf Pfad/Datei";
    case errPathNotFound:
        return "Pfad nicht gefunden";
    case errBadFileFormat:
        return "Ungültiges Dateiformat";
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
    throw Error(number, ErrorText(number));
}

namespace {

constexpr const char* kFileTooLarge = "Die Datei ist zu groß.";
constexpr const char* kPipeClosed = "Die lesende Seite der Pipe ist geschlossen.";
constexpr const char* kNameTooLong = "Der Pfad oder ein Name darin ist zu lang.";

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
        return errPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return errDiskFull;
    case EIO:
    case EPIPE:
        return errDeviceIO;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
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
    default:
        return errPathFileAccess;
    }
}

#ifdef _WIN32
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
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return errPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return errDiskFull;
    case ERROR_NOT_READY:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
        return errDeviceUnavailable;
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
        return errPathFileAccess;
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
    default:
        return nullptr;
    }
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
    const char* own = OwnText(ec);
    return Error(number, own ? std::string(own) : ErrorText(number));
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
