#include "platform/files/files.h"

#include "platform/files/codepage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

// Large enough that the 4,096-byte reads of the line counter and the
// per-line writes of the converter cost no system call each.
constexpr std::size_t kBufferSize = 256 * 1024;

enum class Mode { TextInput, BinaryRead, BinaryWrite };

// --- The operating system's file calls, the only platform-specific part. ---
namespace os {

#ifdef _WIN32
using Ssize = int;
int Open(const fs::path& p, int flags)
{
    return _wopen(p.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
Ssize Read(int fd, void* buf, std::size_t n)
{
    return _read(fd, buf, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
Ssize Write(int fd, const void* buf, std::size_t n)
{
    return _write(fd, buf, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int CloseFd(int fd)
{
    return _close(fd);
}
bool Length(int fd, std::int64_t& len)
{
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0)
        return false;
    len = st.st_size;
    return true;
}
bool IsDirectory(int fd)
{
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFDIR);
}
constexpr int kReadOnly = _O_RDONLY;
constexpr int kWriteOnly = _O_WRONLY;
constexpr int kCreate = _O_CREAT;
constexpr int kExclusive = _O_EXCL;
bool HiddenOrSystem(const fs::path& p)
{
    const DWORD attr = GetFileAttributesW(p.c_str());
    return attr != INVALID_FILE_ATTRIBUTES &&
           (attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}
#else
using Ssize = ssize_t;
int Open(const fs::path& p, int flags)
{
    int fd;
    do {
        fd = ::open(p.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
Ssize Read(int fd, void* buf, std::size_t n)
{
    Ssize got;
    do {
        got = ::read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}
Ssize Write(int fd, const void* buf, std::size_t n)
{
    Ssize put;
    do {
        put = ::write(fd, buf, n);
    } while (put < 0 && errno == EINTR);
    return put;
}
int CloseFd(int fd)
{
    return ::close(fd);
}
bool Length(int fd, std::int64_t& len)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    len = st.st_size;
    return true;
}
bool IsDirectory(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}
constexpr int kReadOnly = O_RDONLY;
constexpr int kWriteOnly = O_WRONLY;
constexpr int kCreate = O_CREAT;
constexpr int kExclusive = O_EXCL;
// Linux has no hidden attribute: a leading dot hides a file; no system files.
bool HiddenOrSystem(const fs::path& p)
{
    const auto name = p.filename().native();
    return !name.empty() && name.front() == '.';
}
#endif

} // namespace os

struct OpenFile {
    int fd = -1;
    Mode mode = Mode::TextInput;
    fs::path path;
    std::unique_ptr<std::uint8_t[]> buf{new std::uint8_t[kBufferSize]};
    std::size_t begin = 0; // reading: next unread byte of buf
    std::size_t end = 0;   // reading: end of valid bytes; writing: bytes pending
};

std::array<std::unique_ptr<OpenFile>, kMaxHandle + 1> g_files;

void CheckNumber(Handle h)
{
    if (h < 1 || h > kMaxHandle)
        Raise(errBadFileNameOrNumber);
}

OpenFile& Get(Handle h)
{
    CheckNumber(h);
    auto& f = g_files[static_cast<std::size_t>(h)];
    if (!f)
        Raise(errBadFileNameOrNumber);
    return *f;
}

OpenFile& Reading(Handle h)
{
    OpenFile& f = Get(h);
    if (f.mode == Mode::BinaryWrite)
        Raise(errBadFileMode);
    return f;
}

void Open(const fs::path& path, Handle h, Mode mode, int flags)
{
    CheckNumber(h);
    auto& slot = g_files[static_cast<std::size_t>(h)];
    if (slot)
        Raise(errFileAlreadyOpen);
    auto f = std::make_unique<OpenFile>();
    f->fd = os::Open(path, flags);
    if (f->fd < 0)
        RaiseErrno(errno, path);
    if (os::IsDirectory(f->fd)) {
        os::CloseFd(f->fd);
        Raise(errPathFileAccess);
    }
    f->mode = mode;
    f->path = path;
    slot = std::move(f);
}

// Refills the read buffer; false at the end of the file.
bool Fill(OpenFile& f)
{
    if (f.begin < f.end)
        return true;
    const os::Ssize got = os::Read(f.fd, f.buf.get(), kBufferSize);
    if (got < 0)
        RaiseErrno(errno, f.path);
    f.begin = 0;
    f.end = static_cast<std::size_t>(got);
    return got > 0;
}

void WriteAll(OpenFile& f, const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        const os::Ssize put = os::Write(f.fd, data, n);
        if (put < 0)
            RaiseErrno(errno, f.path);
        if (put == 0)
            Raise(errDiskFull);
        data += put;
        n -= static_cast<std::size_t>(put);
    }
}

void Flush(OpenFile& f)
{
    if (f.mode != Mode::BinaryWrite || f.end == 0)
        return;
    const std::size_t n = f.end;
    f.end = 0; // a failed flush is not retried on close
    WriteAll(f, f.buf.get(), n);
}

} // namespace

Handle NextFreeHandle()
{
    for (Handle h = 1; h <= kMaxHandle; ++h)
        if (!g_files[static_cast<std::size_t>(h)])
            return h;
    Raise(errTooManyFiles);
}

void OpenTextInput(const fs::path& path, Handle h)
{
    Open(path, h, Mode::TextInput, os::kReadOnly);
}

void OpenBinaryRead(const fs::path& path, Handle h)
{
    // POSIX opens are always shared; Windows' _wopen shares read and write too.
    Open(path, h, Mode::BinaryRead, os::kReadOnly);
}

void OpenBinaryWrite(const fs::path& path, Handle h)
{
    Open(path, h, Mode::BinaryWrite, os::kWriteOnly | os::kCreate);
}

fs::path OpenTempBeside(const fs::path& path, Handle h)
{
    static std::minstd_rand rng{std::random_device{}()};
    const fs::path folder = path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path::string_type name(1, '.');
        name += path.filename().native();
        std::string suffix(1, '.');
        suffix += std::to_string(rng() % 1000000u);
        suffix += ".tmp";
        name += fs::path(suffix).native();
        const fs::path temp = folder / name;
        try {
            Open(temp, h, Mode::BinaryWrite, os::kWriteOnly | os::kCreate | os::kExclusive);
            return temp;
        } catch (const Error& e) {
            if (e.Number() != errFileAlreadyExists)
                throw;
        }
    }
    Raise(errFileAlreadyExists);
}

bool AtEnd(Handle h)
{
    return !Fill(Reading(h));
}

namespace {

// Scans the current line, handing each run of its bytes to `take`, until
// `maxChars` are taken or the line ends. Returns whether it ended.
template <class Take> bool ScanLine(OpenFile& f, std::size_t maxChars, Take take)
{
    std::size_t taken = 0;
    while (taken < maxChars) {
        if (!Fill(f))
            return true;
        const std::uint8_t* from = f.buf.get() + f.begin;
        const std::size_t avail = std::min(f.end - f.begin, maxChars - taken);
        const void* cr = std::memchr(from, '\r', avail);
        if (!cr) {
            take(from, avail);
            taken += avail;
            f.begin += avail;
            continue;
        }
        const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - from);
        take(from, n);
        f.begin += n + 1;
        if (Fill(f) && f.buf[f.begin] == '\n')
            ++f.begin;
        return true;
    }
    // Full: the line goes on unless its CR (or the end) comes right here.
    if (!Fill(f))
        return true;
    if (f.buf[f.begin] != '\r')
        return false;
    ++f.begin;
    if (Fill(f) && f.buf[f.begin] == '\n')
        ++f.begin;
    return true;
}

// Hands the next `size` bytes (fewer where the file ends) to `take` in runs,
// each with its offset; returns how many there were.
template <class Take> std::size_t ReadBlock(OpenFile& f, std::size_t size, Take take)
{
    std::size_t done = 0;
    while (done < size && Fill(f)) {
        const std::size_t n = std::min(f.end - f.begin, size - done);
        take(f.buf.get() + f.begin, n, done);
        f.begin += n;
        done += n;
    }
    return done;
}

} // namespace

bool ReadLinePart(Handle h, std::u16string& part, std::size_t maxChars)
{
    part.clear();
    return ScanLine(Reading(h), maxChars, [&](const std::uint8_t* p, std::size_t n) {
        const std::size_t old = part.size();
        part.resize(old + n);
        DecodeAnsi(p, n, part.data() + old);
    });
}

bool ReadLinePart(Handle h, std::string& part, std::size_t maxChars)
{
    part.clear();
    return ScanLine(Reading(h), maxChars, [&](const std::uint8_t* p, std::size_t n) {
        part.append(reinterpret_cast<const char*>(p), n);
    });
}

void ReadLine(Handle h, std::u16string& line)
{
    if (AtEnd(h))
        Raise(errInputPastEnd);
    constexpr std::size_t kPiece = 64 * 1024;
    std::u16string part;
    line.clear();
    while (!ReadLinePart(h, part, kPiece))
        line += part;
    line += part;
}

std::size_t ReadText(Handle h, std::u16string& buffer)
{
    return ReadBlock(Reading(h), buffer.size(),
                     [&](const std::uint8_t* p, std::size_t n, std::size_t at) {
                         DecodeAnsi(p, n, buffer.data() + at);
                     });
}

std::size_t ReadBytes(Handle h, std::span<std::uint8_t> bytes)
{
    return ReadBlock(Reading(h), bytes.size(),
                     [&](const std::uint8_t* p, std::size_t n, std::size_t at) {
                         std::memcpy(bytes.data() + at, p, n);
                     });
}

void WriteBytes(Handle h, std::span<const std::uint8_t> bytes)
{
    OpenFile& f = Get(h);
    if (f.mode != Mode::BinaryWrite)
        Raise(errBadFileMode);
    if (f.end + bytes.size() > kBufferSize)
        Flush(f);
    if (bytes.size() >= kBufferSize) {
        WriteAll(f, bytes.data(), bytes.size());
        return;
    }
    std::memcpy(f.buf.get() + f.end, bytes.data(), bytes.size());
    f.end += bytes.size();
}

std::int64_t LengthOf(Handle h)
{
    OpenFile& f = Get(h);
    std::int64_t len = 0;
    if (!os::Length(f.fd, len))
        RaiseErrno(errno, f.path);
    if (f.mode == Mode::BinaryWrite)
        len = std::max<std::int64_t>(len, static_cast<std::int64_t>(f.end));
    return len;
}

std::int64_t FileLength(const fs::path& path)
{
    std::error_code ec;
    const auto len = fs::file_size(path, ec);
    if (ec)
        RaiseSystemError(ec, path);
    return static_cast<std::int64_t>(len);
}

fs::path DirLookup(const fs::path& path)
{
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (ec && st.type() != fs::file_type::not_found)
        RaiseSystemError(ec, path);
    if (st.type() != fs::file_type::regular || os::HiddenOrSystem(path))
        return {};
    return path.filename();
}

void RemoveFile(const fs::path& path)
{
    std::error_code ec;
    if (!fs::remove(path, ec) && !ec)
        Raise(errFileNotFound);
    if (ec)
        RaiseSystemError(ec, path);
}

void ReplaceFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        RaiseSystemError(ec, to);
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

void Close(Handle h)
{
    OpenFile& f = Get(h);
    const std::unique_ptr<OpenFile> owned = std::move(g_files[static_cast<std::size_t>(h)]);
    try {
        Flush(f);
    } catch (...) {
        os::CloseFd(f.fd);
        throw;
    }
    // A failed close of a written file can mean its data did not arrive.
    if (os::CloseFd(f.fd) != 0 && f.mode == Mode::BinaryWrite && errno != EINTR)
        RaiseErrno(errno, f.path);
}

void Abandon(Handle h) noexcept
{
    if (h < 1 || h > kMaxHandle)
        return;
    auto& slot = g_files[static_cast<std::size_t>(h)];
    if (!slot)
        return;
    os::CloseFd(slot->fd);
    slot.reset();
}

void CloseAll()
{
    std::exception_ptr first;
    for (Handle h = 1; h <= kMaxHandle; ++h) {
        if (!g_files[static_cast<std::size_t>(h)])
            continue;
        try {
            Close(h);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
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

int OpenHandleCount() noexcept
{
    return static_cast<int>(
        std::count_if(g_files.begin(), g_files.end(), [](const auto& f) { return f != nullptr; }));
}

} // namespace platform
