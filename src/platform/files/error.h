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
    errPathFileAccess = 75,
    errPathNotFound = 76,
    errBadFileFormat = 321,
};

// A failure of a platform service: an error number and its German message
// text (UTF-8). what() returns the text.
class Error : public std::runtime_error {
public:
    Error(int number, const std::string& description);

    int Number() const noexcept { return number_; }
    std::string Description() const { return what(); }

private:
    int number_;
};

// The German standard text of a classic error number; a generic text for
// numbers without one.
std::string ErrorText(int number);

// The current exception (call inside a catch block) as an Error: an Error
// as it is, 7 for std::bad_alloc, the mapped number for a system or
// file-system error, 51 with its text for any other exception. Throws
// nothing; an exception that is none of these gives 51 and its standard text.
Error CurrentError() noexcept;

// Throws Error with `number` and its standard text.
[[noreturn]] void Raise(int number);

// Maps an operating-system error onto the classic numbering. The one place
// where this mapping lives; `path` only tells "file" from "path" not found.
int ErrorNumberFor(const std::error_code& ec, const std::filesystem::path& path = {});

// The Error for an operating-system error: its mapped number with the
// number's standard text, or a more fitting one (a file too large for the
// system, a closed pipe, a path too long).
Error SystemError(const std::error_code& ec, const std::filesystem::path& path = {});

// Throws SystemError for an operating-system error (errno on POSIX).
[[noreturn]] void RaiseSystemError(const std::error_code& ec,
                                   const std::filesystem::path& path = {});
[[noreturn]] void RaiseErrno(int err, const std::filesystem::path& path = {});

} // namespace platform
