/*
 * Turns failures of several kinds into one Error with a classic number, a German text and a Cause.
 * For a system's error code, ErrorNumberFor finds the number, CauseOf the cause and OwnText a
 * better wording where there is one, and SystemError joins the three. RaiseErrno and
 * RaiseSystemError throw that result; CurrentError returns it for an exception already being
 * handled. Number, text and cause come from separate switches over the same codes, so a code added
 * to one needs a look at the others.
 */
#include "platform/files/error.h"

#include "platform/files/error_os.h"

#include <cerrno>
#include <new>

namespace platform {

// The subject stays Unknown until a caller that knows which file is meant calls SetAbout.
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
    // Building the text may itself run out of memory; the outer try is there to catch that, as an
    // exception leaving a noexcept function ends the program.
    const auto mapped = [](int number) { return Error(number, ErrorText(number)); };
    try {
        try {
            // Throws the handled exception again so that its type picks the handler below. With no
            // exception being handled this ends the program.
            throw;
        } catch (const Error& e) {
            return e;
        } catch (const std::bad_alloc&) {
            return mapped(errOutOfMemory);
        } catch (const std::filesystem::filesystem_error& e) {
            // Must stand before the handler of std::system_error, its base class, or the path
            // would be lost and a missing folder could no longer give 76.
            return SystemError(e.code(), e.path1());
        } catch (const std::system_error& e) {
            // Without a path a plain "not found" code gives 53, as NotFound has no folder to look
            // at.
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
    // Apart from 61 the number says too little about the cause: 70 may be a file in use, a
    // write-protected medium or a refusal.
    throw Error(number, ErrorText(number), number == errDiskFull ? Cause::DiskFull : Cause::Other);
}

namespace os {

// A missing file in an existing folder is "file not found", a missing
// folder on the way "path not found".
int NotFound(const std::filesystem::path& path)
{
    if (path.empty())
        return errFileNotFound;
    // With an error_code the look at the folder does not throw; a folder that cannot be looked at
    // counts as missing and gives 76.
    std::error_code ec;
    const auto parent = path.parent_path();
    // A bare name such as "a.csv" has no parent part: it lies in the current folder, so only the
    // file can be missing.
    if (parent.empty() || std::filesystem::is_directory(parent, ec))
        return errFileNotFound;
    return errPathNotFound;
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
        // EFBIG shares 61 with the full disk, but OwnErrnoText gives it its own text and
        // ErrnoCause leaves it at Other.
        return errDiskFull;
    case EIO:
        // EIO alone does not tell a failed read from a medium pulled out, so MediumGone decides
        // between 57 and 68.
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
    // Where both names have the same value, as on Linux, a second label would be a duplicate case
    // and not compile; hence the condition.
    case ENOTSUP:
#endif
        return errNotSupported;
    default:
        // The fallback shares 57 with real I/O errors; ErrnoKnownAsDeviceIO tells the two apart
        // for SystemError.
        return errDeviceIO;
    }
}

// Where the classic number's standard text would mislead: a file over the
// size the system allows is no full disk, a closed pipe no broken device,
// and a name too long no wrong one.
const char* OwnErrnoText(int err)
{
    switch (err) {
    case EFBIG:
        return kFileTooLarge;
    case EPIPE:
        return kPipeClosed;
    case ENAMETOOLONG:
        return kNameTooLong;
    case EROFS:
        // This and the codes in use give 70, whose text "Zugriff verweigert" would send the user
        // looking for missing rights.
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

Cause ErrnoCause(int err, int number)
{
    switch (err) {
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return Cause::InUse;
    case EROFS:
        return Cause::WriteProtected;
    case EACCES:
    case EPERM:
        // Denied may have made the refusal a 75, for a folder opened as a file; then the rights
        // are not to blame.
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

bool ErrnoKnownAsDeviceIO(int err)
{
    return err == EIO || err == EPIPE;
}

} // namespace os

Error SystemError(const std::error_code& ec, const std::filesystem::path& path)
{
    const int number = ErrorNumberFor(ec, path);
    // Needs the number first: CauseOf uses it to tell a real refusal from a folder.
    const Cause cause = os::CauseOf(ec, number);
    // Replaces the wording only: EFBIG stays 61 but reads "Die Datei ist zu groß." It also comes
    // before the system's number, which such a text makes needless.
    if (const char* own = os::OwnText(ec))
        return Error(number, own, cause);
    // An error the classic numbers know nothing of: the system's own number
    // tells where to look.
    if (number == errDeviceIO && !os::KnownAsDeviceIO(ec))
        return Error(number,
                     ErrorText(number) + " (Systemfehler " + std::to_string(ec.value()) + ")",
                     cause);
    return Error(number, ErrorText(number), cause);
}

void RaiseSystemError(const std::error_code& ec, const std::filesystem::path& path)
{
    throw SystemError(ec, path);
}

void RaiseErrno(int err, const std::filesystem::path& path)
{
    // The generic category marks the value as errno's. Under Windows' system category a 5 would
    // read as ERROR_ACCESS_DENIED instead of EIO.
    throw SystemError(std::error_code(err, std::generic_category()), path);
}

} // namespace platform
