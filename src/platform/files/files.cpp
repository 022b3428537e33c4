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

// In front of the buffer: room for the start of a line carried over from
// the previous fill, so that a viewed line part stays in one piece.
constexpr std::size_t kCarryRoom = kLineViewMax;

// Behind the buffer: bytes a caller may read past the end of a view.
constexpr std::size_t kTailRoom = 64;

// Reads and writes start page-aligned: the system copies between its page
// cache and a buffer aligned like it several times faster.
constexpr std::size_t kBufferAlign = 4096;
static_assert(kCarryRoom % kBufferAlign == 0);

struct BufferDeleter {
    void operator()(std::uint8_t* p) const noexcept
    {
        ::operator delete[](p, std::align_val_t{kBufferAlign});
    }
};

using Buffer = std::unique_ptr<std::uint8_t[], BufferDeleter>;

Buffer NewBuffer()
{
    constexpr std::size_t size = kCarryRoom + kBufferSize + kTailRoom;
    auto* p = static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{kBufferAlign}));
    std::memset(p + size - kTailRoom, 0, kTailRoom);
    return Buffer(p);
}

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
    Buffer buf = NewBuffer();
    // Offsets into buf. Reading: the unread bytes are [begin, end); fills
    // land at kCarryRoom, a carried line start lies in front of it.
    // Writing: the bytes [kCarryRoom, end) are pending.
    std::size_t begin = kCarryRoom;
    std::size_t end = kCarryRoom;
    bool skipLf = false; // a line ended in CR as the last byte read

    std::uint8_t* At(std::size_t offset) const noexcept { return buf.get() + offset; }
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

// Reads up to `n` more bytes behind f.end; returns how many came.
std::size_t ReadMore(OpenFile& f, std::size_t n)
{
    const os::Ssize got = os::Read(f.fd, f.At(f.end), n);
    if (got < 0)
        RaiseErrno(errno, f.path);
    f.end += static_cast<std::size_t>(got);
    std::memset(f.At(f.end), 0, 2); // the bytes behind a view are read
    return static_cast<std::size_t>(got);
}

// Fill's slow path.
bool Refill(OpenFile& f)
{
    for (;;) {
        if (f.begin == f.end) {
            f.begin = f.end = kCarryRoom;
            if (ReadMore(f, kBufferSize) == 0) {
                f.skipLf = false;
                return false;
            }
        }
        if (!f.skipLf)
            return true;
        f.skipLf = false;
        if (*f.At(f.begin) == '\n')
            ++f.begin;
    }
}

// Makes sure an unread byte is buffered, refilling the buffer when none is
// left, and consumes the LF of a CR LF that the previous fill split; false
// at the end of the file.
inline bool Fill(OpenFile& f)
{
    return (f.begin < f.end && !f.skipLf) || Refill(f);
}

// After the CR that ended a line: a LF right behind it belongs to the line
// break, consumed now when it is buffered, else by the next Fill.
void SkipLfAfterCr(OpenFile& f)
{
    if (f.begin == f.end)
        f.skipLf = true;
    else if (*f.At(f.begin) == '\n')
        ++f.begin;
}

// Moves the `f.end - f.begin` (at most kCarryRoom) unread bytes in front of
// the buffer and reads behind them until more than `want` are buffered or
// the file ends. Returns false when it ended.
bool Carry(OpenFile& f, std::size_t want)
{
    const std::size_t n = f.end - f.begin;
    std::memmove(f.At(kCarryRoom - n), f.At(f.begin), n);
    f.begin = kCarryRoom - n;
    f.end = kCarryRoom;
    while (f.end - f.begin <= want)
        if (ReadMore(f, kCarryRoom + kBufferSize - f.end) == 0)
            return false;
    return true;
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
    if (f.mode != Mode::BinaryWrite || f.end == kCarryRoom)
        return;
    const std::size_t n = f.end - kCarryRoom;
    f.end = kCarryRoom; // a failed flush is not retried on close
    WriteAll(f, f.At(kCarryRoom), n);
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
        const std::uint8_t* from = f.At(f.begin);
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
        SkipLfAfterCr(f);
        return true;
    }
    // Full: the line goes on unless its CR (or the end) comes right here.
    if (!Fill(f))
        return true;
    if (*f.At(f.begin) != '\r')
        return false;
    ++f.begin;
    SkipLfAfterCr(f);
    return true;
}

// Hands the next `size` bytes (fewer where the file ends) to `take` in runs,
// each with its offset; returns how many there were.
template <class Take> std::size_t ReadBlock(OpenFile& f, std::size_t size, Take take)
{
    std::size_t done = 0;
    while (done < size && Fill(f)) {
        const std::size_t n = std::min(f.end - f.begin, size - done);
        take(f.At(f.begin), n, done);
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

bool ReadLineView(Handle h, AnsiText& part, std::size_t maxChars)
{
    OpenFile& f = Reading(h);
    maxChars = std::clamp<std::size_t>(maxChars, 1, kLineViewMax);
    part = {};
    if (!Fill(f))
        return true;
    // One byte beyond the part must be buffered to tell whether the line
    // ends right there; a line start that the buffer cuts is carried over.
    bool more = true;
    if (f.end - f.begin <= maxChars && !std::memchr(f.At(f.begin), '\r', f.end - f.begin))
        more = Carry(f, maxChars);
    const char* from = reinterpret_cast<const char*>(f.At(f.begin));
    const std::size_t avail = std::min(f.end - f.begin, maxChars);
    if (const void* cr = std::memchr(from, '\r', avail)) {
        const auto n = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
        part.bytes = {from, n};
        f.begin += n + 1;
        SkipLfAfterCr(f);
        return true;
    }
    part.bytes = {from, avail};
    f.begin += avail;
    if (!more && f.begin == f.end)
        return true; // the file ends with this part
    if (*f.At(f.begin) != '\r')
        return false;
    ++f.begin;
    SkipLfAfterCr(f);
    return true;
}

std::span<const std::uint8_t> ReadBytesView(Handle h, std::size_t maxBytes)
{
    OpenFile& f = Reading(h);
    if (maxBytes == 0 || !Fill(f))
        return {};
    const std::size_t n = std::min(f.end - f.begin, maxBytes);
    const std::span<const std::uint8_t> bytes(f.At(f.begin), n);
    f.begin += n;
    return bytes;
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
    // Bytes put straight into the room that WriteRoom gave are in place.
    if (bytes.data() == f.At(f.end) && bytes.size() <= kCarryRoom + kBufferSize - f.end) {
        f.end += bytes.size();
        return;
    }
    if (f.end - kCarryRoom + bytes.size() > kBufferSize)
        Flush(f);
    if (bytes.size() >= kBufferSize) {
        WriteAll(f, bytes.data(), bytes.size());
        return;
    }
    std::memmove(f.At(f.end), bytes.data(), bytes.size()); // they may lie in the room
    f.end += bytes.size();
}

std::span<std::uint8_t> WriteRoom(Handle h, std::size_t size)
{
    OpenFile& f = Get(h);
    if (f.mode != Mode::BinaryWrite)
        Raise(errBadFileMode);
    if (size > kWriteRoomMax)
        return {};
    if (f.end - kCarryRoom + size > kBufferSize)
        Flush(f);
    return {f.At(f.end), size};
}

std::int64_t LengthOf(Handle h)
{
    OpenFile& f = Get(h);
    std::int64_t len = 0;
    if (!os::Length(f.fd, len))
        RaiseErrno(errno, f.path);
    if (f.mode == Mode::BinaryWrite)
        len = std::max<std::int64_t>(len, static_cast<std::int64_t>(f.end - kCarryRoom));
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

void RenameReplacing(const fs::path& from, const fs::path& to)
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
