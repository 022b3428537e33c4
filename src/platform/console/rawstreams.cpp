/*
 * Moves bytes between the program and descriptors 0 and 1 directly, without the C library's
 * streams. RawOutput gathers small writes in one buffer and hands full blocks to WriteWhole, which
 * repeats the system call until all bytes are out. The first error is kept in failed_, and from
 * then on neither Write nor Flush writes anything. The destructor does not flush, so a caller must
 * end with Flush.
 */
#include "platform/console/rawstreams.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// One read or write never asks for more than the system's calls take.
constexpr std::size_t kMaxCall = 1u << 30;

long long ReadSome(char* into, std::size_t size)
{
#ifdef _WIN32
    return _read(0, into, static_cast<unsigned>(std::min(size, kMaxCall)));
#else
    return ::read(0, into, std::min(size, kMaxCall));
#endif
}

long long WriteSome(const std::uint8_t* bytes, std::size_t size)
{
#ifdef _WIN32
    return _write(1, bytes, static_cast<unsigned>(std::min(size, kMaxCall)));
#else
    return ::write(1, bytes, std::min(size, kMaxCall));
#endif
}

std::error_code WriteWhole(const std::uint8_t* bytes, std::size_t size)
{
    // A call may take only part of the bytes: if 40 of 100 go out, the next round offers the
    // remaining 60.
    while (size > 0) {
        const long long n = WriteSome(bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {errno, std::generic_category()};
        }
        // No progress without an error would repeat this loop forever, so it counts as a failure.
        if (n == 0)
            return {EIO, std::generic_category()};
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

void UseRawStandardStreams() noexcept
{
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
}

std::size_t ReadStandardInput(std::span<char> into, std::error_code& ec) noexcept
{
    ec.clear();
    if (into.empty())
        return 0;
    for (;;) {
        const long long n = ReadSome(into.data(), into.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            ec = {errno, std::generic_category()};
            return 0;
        }
    }
}

RawOutput::RawOutput() : buffer_(kBlock) {}

std::error_code RawOutput::Write(std::span<const std::uint8_t> bytes)
{
    while (!failed_ && !bytes.empty()) {
        // Only with an empty buffer, since otherwise these bytes would overtake those already
        // collected.
        if (used_ == 0 && bytes.size() >= buffer_.size()) { // no copy for a large block
            failed_ = WriteWhole(bytes.data(), bytes.size());
            break;
        }
        // With 60 KiB collected, a write of 10 KiB puts 4 KiB in, flushes the full 64 KiB, and
        // collects the other 6 KiB in the next round.
        const std::size_t take = std::min(bytes.size(), buffer_.size() - used_);
        std::copy_n(bytes.data(), take, buffer_.data() + used_);
        used_ += take;
        bytes = bytes.subspan(take);
        if (used_ == buffer_.size())
            (void)Flush();
    }
    return failed_;
}

std::error_code RawOutput::Flush()
{
    if (!failed_ && used_ > 0)
        failed_ = WriteWhole(buffer_.data(), used_);
    // Reset after a failure too: the collected bytes are dropped, not tried again.
    used_ = 0;
    return failed_;
}

} // namespace platform
