// The parallel reader: a large file read straight from the system by
// several threads at once, its pieces handed on in any order; the system's
// copies take most of the time of reading it.

#include "platform/files/files.h"

#include "platform/files/files_os.h"
#include "platform/files/interrupt.h"
#include "platform/files/openfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

using namespace files;

namespace {

// Reads [at, at + size) of the file, which has nothing buffered, with
// `threads` threads, the calling one among them in the file's buffer (the
// next read refills it), each a buffer at a time; returns how many bytes
// there were.
std::int64_t ReadInParallel(OpenFile& f, std::int64_t at, std::int64_t size, unsigned threads,
                            PieceTaker take, void* context)
{
    constexpr auto kPiece = static_cast<std::int64_t>(kBufferSize);
    std::atomic<std::int64_t> next{0}, total{0};
    std::atomic<int> error{0};
    const auto work = [&](std::uint8_t* into) {
        for (;;) {
            const std::int64_t from = next.fetch_add(kPiece);
            if (from >= size || error.load() != 0)
                return;
            const auto want = static_cast<std::size_t>(std::min(kPiece, size - from));
            std::size_t got = 0;
            while (got < want) {
                const os::Ssize r = os::ReadAt(f.fd, into + got, want - got,
                                               at + from + static_cast<std::int64_t>(got));
                if (r < 0) {
                    int none = 0;
                    error.compare_exchange_strong(none, errno);
                    return;
                }
                if (r == 0)
                    break; // the file ends earlier than it did
                got += static_cast<std::size_t>(r);
            }
            if (got > 0)
                take(context, from, {into, got});
            total += static_cast<std::int64_t>(got);
        }
    };
    // This thread reads whatever the helpers leave, so a helper without a
    // buffer of its own just takes no piece.
    const auto helper = [&] {
        Buffer buffer;
        try {
            buffer = NewBuffer();
        } catch (const std::bad_alloc&) {
            return;
        }
        work(buffer.get());
    };
    std::vector<std::thread> helpers;
    {
        HoldInterrupts hold; // the interrupt signals stay with this thread
        try {
            helpers.reserve(threads - 1);
            for (unsigned i = 1; i < threads; ++i)
                helpers.emplace_back(helper);
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) { // either way: fewer threads, the same bytes
        }
    }
    work(f.At(0));
    for (auto& t : helpers)
        t.join();
    if (const int e = error.load())
        RaiseErrno(e, f.path);
    return total.load();
}

} // namespace

std::int64_t ReadBytesInAnyOrder(Handle h, std::int64_t maxBytes, PieceTaker take, void* context)
{
    // A large file with nothing buffered straight from the system, by
    // several threads.
    OpenFile& f = Reading(h);
    const unsigned threads = std::min(4u, std::thread::hardware_concurrency());
    const bool clean = f.begin == f.end;
    std::int64_t at = 0;
    if (os::ReadsAtOffsets() && clean && maxBytes >= kParallelFrom && threads > 1 &&
        os::Position(f.fd, at)) {
        const std::int64_t got = ReadInParallel(f, at, maxBytes, threads, take, context);
        if (!os::SetPosition(f.fd, at + got))
            RaiseErrno(errno, f.path);
        f.readTo = at + got;
        return got;
    }
    std::int64_t done = 0;
    for (;;) {
        if (done >= maxBytes)
            return done;
        const auto v = ReadBytesView(
            h, static_cast<std::size_t>(std::min<std::int64_t>(maxBytes - done, kBufferSize)));
        if (v.empty())
            return done;
        take(context, done, v);
        done += static_cast<std::int64_t>(v.size());
    }
}

} // namespace platform
