// The writer: bytes gathered in the file's buffer and handed, a full
// buffer at a time, to its io thread while the next buffer fills; a
// replacement's data sent on to the disk meanwhile.

#include "platform/files/files.h"

#include "platform/files/files_os.h"
#include "platform/files/openfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

using namespace files;

namespace {

// A replacement's written bytes are sent on to the disk in steps of this.
constexpr std::int64_t kWriteBackEvery = 8 << 20;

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

// Throws the first failure of io's writes, if one failed.
void RaiseIfWriteFailed(const OpenFile& f)
{
    const int e = f.writeError.load(std::memory_order_acquire);
    if (e < 0)
        Raise(errDiskFull);
    if (e != 0)
        RaiseErrno(e, f.path);
}

// Takes the pending bytes out of the buffer, counted as handed over;
// returns how many there are.
std::size_t TakePending(OpenFile& f)
{
    const std::size_t n = f.end;
    f.end = 0; // a failed flush is not retried on close
    f.handed += static_cast<std::int64_t>(n);
    return n;
}

// The ring holds at least the buffer that is filled next.
static_assert(kWriteBuffers >= 2);

// Hands the pending bytes to the file's io thread (started with the first
// full buffer) and goes on in the buffer whose write was started longest
// ago.
void Flush(OpenFile& f)
{
    if (f.end == 0)
        return;
    const std::size_t n = TakePending(f);
    IoThread* const io = Io(f);
    if (!io) {
        WriteAll(f, f.At(0), n);
        return;
    }
    RaiseIfWriteFailed(f);
    const int fd = f.fd;
    const std::uint8_t* const data = f.At(0);
    std::atomic<int>* const error = &f.writeError;
    // The data goes on to the disk while the rest is made, so that the
    // sync at the end waits for little.
    std::int64_t backFrom = 0, backTo = 0;
    if (f.handed - f.writtenBack >= kWriteBackEvery) {
        backFrom = f.writtenBack;
        backTo = f.writtenBack = f.handed;
    }
    // The queue holds one call fewer than there are buffers: when Start
    // returns, the write of the buffer to be filled next has returned.
    io->Start([fd, data, n, error, backFrom, backTo] {
        if (error->load(std::memory_order_relaxed) != 0)
            return; // nothing behind a failed write: the file is given up
        for (std::size_t at = 0; at < n;) {
            const os::Ssize put = os::Write(fd, data + at, n - at);
            if (put <= 0) {
                error->store(put < 0 ? errno : -1, std::memory_order_release);
                return;
            }
            at += static_cast<std::size_t>(put);
        }
        if (backTo > backFrom)
            os::StartWriteBack(fd, backFrom, backTo - backFrom);
    });
    // The buffers go round: the one written longest ago is filled next.
    std::swap(f.buf, f.ring.front());
    std::rotate(f.ring.begin(), f.ring.begin() + 1, f.ring.end());
}

} // namespace

namespace files {

void WaitForWrites(OpenFile& f)
{
    if (!f.io)
        return;
    f.io->Wait();
    RaiseIfWriteFailed(f);
}

void Drain(OpenFile& f)
{
    if (f.mode != Mode::BinaryWrite)
        return;
    if (!f.io) {
        const std::size_t n = TakePending(f);
        WriteAll(f, f.At(0), n);
        return;
    }
    Flush(f);
    WaitForWrites(f);
}

} // namespace files

void WriteBytes(Handle h, std::span<const std::uint8_t> bytes)
{
    OpenFile& f = Writing(h);
    if (bytes.empty())
        return; // nothing to copy, maybe not even a pointer
    // Bytes put straight into the room that WriteRoom gave are in place.
    if (bytes.data() == f.At(f.end) && bytes.size() <= kBufferSize - f.end) {
        f.end += bytes.size();
        return;
    }
    if (f.end + bytes.size() > kBufferSize)
        Flush(f);
    if (bytes.size() >= kBufferSize) {
        Drain(f); // what was handed over comes first
        f.handed += static_cast<std::int64_t>(bytes.size());
        WriteAll(f, bytes.data(), bytes.size());
        return;
    }
    std::memmove(f.At(f.end), bytes.data(), bytes.size()); // they may lie in the room
    f.end += bytes.size();
}

std::span<std::uint8_t> WriteRoom(Handle h, std::size_t size)
{
    OpenFile& f = Writing(h);
    if (size > kWriteRoomMax)
        return {};
    if (f.end + size > kBufferSize)
        Flush(f);
    return {f.At(f.end), size};
}

} // namespace platform
