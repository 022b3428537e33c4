/*
 * Moves raw bytes through standard input and output, repeating calls that a signal interrupted.
 * Write gathers small pieces in a buffer, which goes out through WriteWhole when full; Flush sends
 * what is left. The first error stays in failed_, and later calls return it without writing.
 */
#include "platform/console/rawstreams.h"

#include "platform/console/console_os.h"

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

std::error_code WriteWhole(const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const long long n = os::WriteSome(bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {errno, std::generic_category()};
        }
        // Without progress the loop would never end, so this counts as an error.
        if (n == 0)
            return {EIO, std::generic_category()};
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

std::size_t ReadStandardInput(std::span<char> into, std::error_code& ec) noexcept
{
    ec.clear();
    if (into.empty())
        return 0;
    for (;;) {
        const long long n = os::ReadSome(into.data(), into.size());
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
        // Only with an empty buffer, or these bytes would overtake those held: after 100 held
        // bytes, a span of 70000 first fills the free 65436, then its last 4564 are buffered.
        if (used_ == 0 && bytes.size() >= buffer_.size()) { // no copy for a large block
            failed_ = WriteWhole(bytes.data(), bytes.size());
            break;
        }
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
    used_ = 0;
    return failed_;
}

} // namespace platform
