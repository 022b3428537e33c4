// The reader: files opened for reading, their buffer filled from the
// system (which is asked to read ahead of a large file), and the views and
// blocks handed out of it.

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
    std::memset(f.At(f.end), 0, 2); // a view's next bytes read as zeros
    if (got > 0 && static_cast<std::size_t>(got) == n)
        AskAhead(f);
    return static_cast<std::size_t>(got);
}

// Makes sure an unread byte is buffered, refilling the buffer when none is
// left; false at the end of the file.
inline bool Fill(OpenFile& f)
{
    if (f.begin < f.end)
        return true;
    f.begin = f.end = 0;
    return ReadMore(f, kBufferSize) != 0;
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
