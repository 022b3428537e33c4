#pragma once

// Standard input and output as the raw bytes they carry, for a program
// used as a filter: on Windows, where both are text streams that change
// line ends by default, they are switched to binary first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

namespace platform {

// Makes standard input and output pass every byte unchanged. Call before
// either is used; throws nothing.
void UseRawStandardStreams() noexcept;

// Reads the next bytes of standard input into the front of `into` (waiting
// for at least one); returns how many, 0 at its end. A read interrupted by
// a signal is tried again. Sets `ec` and returns 0 when the read fails.
std::size_t ReadStandardInput(std::span<char> into, std::error_code& ec) noexcept;

// Collects bytes for standard output and writes them there in large
// blocks, each block whole (a partial write is continued).
class RawOutput {
public:
    RawOutput();
    RawOutput(const RawOutput&) = delete;
    RawOutput& operator=(const RawOutput&) = delete;

    // Adds `bytes`; a full block is written at once. Returns the error of
    // a write that failed, after which nothing more is written.
    [[nodiscard]] std::error_code Write(std::span<const std::uint8_t> bytes);

    // Writes what is collected. Returns the error of a failed write.
    [[nodiscard]] std::error_code Flush();

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    std::error_code failed_;
};

} // namespace platform
