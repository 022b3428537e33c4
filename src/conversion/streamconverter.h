#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace modToUTF8 {

// Where a stream conversion gets its ANSI bytes: fills the front of `into`
// and returns how many it put there, 0 at the end. Throws on failure.
using ReadSome = std::function<std::size_t(std::span<char> into)>;

// Where it puts the converted bytes, all of them. Throws on failure.
using WriteAll = std::function<void(std::span<const std::uint8_t> bytes)>;

// Converts the ANSI text that `read` gives, in one pass, and hands it to
// `write`: exactly the bytes ConvertToUTF8 writes for a file holding that
// text (the same line rules: a line ends at CR or CR LF, empty lines are
// dropped, every line is written as UTF-8 with CR LF behind it), UTF-16
// with a byte-order mark included; a fault of such UTF-16 throws
// platform::Error 321 where it is found. Memory stays small however long a
// line is. Throws what `read` and `write`
// throw, and std::bad_alloc when its two buffers cannot be had; what was
// handed to `write` before stays handed.
void ConvertStream(const ReadSome& read, const WriteAll& write);

} // namespace modToUTF8
