// The reader: files opened for reading, their buffer filled from the
// system (which is asked to read ahead of a large file), and the lines,
// views and blocks handed out of it.

#include "platform/files/files.h"

#include "platform/files/codepage.h"
#include "platform/files/files_os.h"
#include "platform/files/openfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace platform {

using namespace files;

namespace {

// A large file being read: how far ahead of the reads the system is asked
// to bring its bytes in from the disk, so that they are there when read.
constexpr std::size_t kReadAhead = 8 * 1024 * 1024;

// A large file is read on this thread, the system asked to bring the
// bytes ahead of it from the disk meanwhile, kReadAhead at a time: no
// hand-off to another thread, and the copies come from memory.
void AskAhead(OpenFile& f)
{
    if (f.readTo + static_cast<std::int64_t>(kReadAhead / 2) < f.askedTo)
        return;
    const std::int64_t from = std::max(f.askedTo, f.readTo);
    f.askedTo = f.readTo + static_cast<std::int64_t>(kReadAhead);
    os::StartReadAhead(f.fd, from, f.askedTo - from);
}

// Reads up to `n` more bytes behind f.end; returns how many came. A read
// that comes back full is of a large file: the first read after each
// refill asks for a whole buffer, and a small file's comes back short.
std::size_t ReadMore(OpenFile& f, std::size_t n)
{
    const os::Ssize got = os::Read(f.fd, f.At(f.end), n);
    if (got < 0)
        RaiseErrno(errno, f.path);
    f.end += static_cast<std::size_t>(got);
    f.readTo += got;
    std::memset(f.At(f.end), 0, 2); // the bytes behind a view are read
    if (got > 0 && static_cast<std::size_t>(got) == n)
        AskAhead(f);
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

void OpenTextInput(const fs::path& path, Handle h)
{
    Open(path, h, Mode::TextInput, os::kReadOnly);
}

void OpenBinaryRead(const fs::path& path, Handle h)
{
    // POSIX opens are always shared; Windows' _wopen shares read and write too.
    Open(path, h, Mode::BinaryRead, os::kReadOnly);
}

bool AtEnd(Handle h)
{
    return !Fill(Reading(h));
}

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

} // namespace platform
