#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Classic run-time error numbers; the windows' handlers test these.
enum ErrorNumber : int {
    errOutOfMemory = 7,
    errInternal = 51,
    errBadFileNameOrNumber = 52,
    errFileNotFound = 53,
    errBadFileMode = 54,
    errFileAlreadyOpen = 55,
    errDeviceIO = 57,
    errFileAlreadyExists = 58,
    errDiskFull = 61,
    errInputPastEnd = 62,
    errTooManyFiles = 67,
    errDeviceUnavailable = 68,
    errPermissionDenied = 70,
    errDiskNotReady = 71,
    errRenameAcrossDisks = 74,
    errPathFileAccess = 75, // a path that cannot be opened as asked, a changed source
    errPathNotFound = 76,
    errBadFileFormat = 321,
    errNotSupported = 445,
};

// What keeps a file from being read or written, where the user can act on
// it; Other for everything else.
enum class Cause {
    Other,
    InUse,          // another program holds the file (sharing or lock violation, busy)
    WriteProtected, // the medium takes no writes (a CD, a locked stick, a read-only mount)
    Denied,         // the rights refuse it
    FolderDenied,   // Denied, and the file's folder takes no new file
    DiskFull,
};

// Which file of a conversion a failure is about, where known.
enum class Subject { Unknown, Source, Target };

// A failure of a platform service: an error number and its German message
// text (UTF-8). what() returns the text.
class Error : public std::runtime_error {
public:
    Error(int number, const std::string& description, Cause cause = Cause::Other);

    int Number() const noexcept { return number_; }
    std::string Description() const { return what(); }
    // What kept the file from being read or written.
    Cause Why() const noexcept { return cause_; }
    void SetWhy(Cause cause) noexcept { cause_ = cause; }
    // Which file it is about.
    Subject About() const noexcept { return subject_; }
    void SetAbout(Subject subject) noexcept { subject_ = subject; }

private:
    int number_;
    Cause cause_;
    Subject subject_ = Subject::Unknown;
};

// The German standard text of a classic error number; a generic text for
// numbers without one.
std::string ErrorText(int number);

// The current exception (call inside a catch block) as an Error: an Error
// as it is, 7 for std::bad_alloc, the mapped number for a system or
// file-system error, 51 with its text for any other exception. Throws
// nothing; an exception that is none of these gives 51 and its standard text.
Error CurrentError() noexcept;

// Throws Error with `number` and its standard text (61 as Cause::DiskFull).
[[noreturn]] void Raise(int number);

// Maps an operating-system error onto the classic numbering. The one place
// where this mapping lives; `path` tells "file" from "path" not found, a
// folder opened as a file from a refusal, and an I/O error of a medium that
// is gone (68) from one of a medium that is there (57). 75 only for a path
// that cannot be opened as asked (a folder, a loop of links); an error
// without a classic counterpart is 57.
int ErrorNumberFor(const std::error_code& ec, const std::filesystem::path& path = {});

// The Error for an operating-system error: its mapped number with the
// number's standard text, or a more fitting one (a file too large for the
// system, a closed pipe, a path too long, a write-protected medium, a file
// in use, an action the file system does not support, the system's own
// number where the classic one says little), and its Cause.
Error SystemError(const std::error_code& ec, const std::filesystem::path& path = {});

// Why `folder` takes no new file from this process, for messages after a
// refusal: WriteProtected when its medium is read-only, FolderDenied when
// its rights refuse it, Other when it would take one. Throws nothing.
Cause FolderRefusal(const std::filesystem::path& folder) noexcept;

// Throws SystemError for an operating-system error (errno on POSIX).
[[noreturn]] void RaiseSystemError(const std::error_code& ec,
                                   const std::filesystem::path& path = {});
[[noreturn]] void RaiseErrno(int err, const std::filesystem::path& path = {});

} // namespace platform
