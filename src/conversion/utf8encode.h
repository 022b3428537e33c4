#pragma once

// UTF-8 encoding (RFC 3629) of text in memory, without byte-order mark:
// of UTF-16 text, and of ANSI text straight from its bytes.

#include "platform/files/codepage.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace modToUTF8 {

using platform::AnsiText;

// Room the encoders may use beyond the encoded bytes, for whole-block stores.
inline constexpr std::size_t kEncodeSlack = 64;

// The room to give an encoder for `length` characters (or code units).
constexpr std::size_t EncodeRoom(std::size_t length)
{
    return 3 * length + kEncodeSlack;
}

// Writes the UTF-8 encoding of `text` to `out`, which must have
// EncodeRoom(text.size()) bytes. Returns the end of what was written.
// Unpaired surrogates become U+FFFD.
std::uint8_t* EncodeUTF8(std::u16string_view text, std::uint8_t* out) noexcept;
std::uint8_t* EncodeUTF8(AnsiText text, std::uint8_t* out) noexcept;

// One way of encoding `n` ANSI bytes at `in` to `out` (room as above).
using AnsiEncoder = std::uint8_t* (*)(const std::uint8_t* in, std::size_t n,
                                      std::uint8_t* out) noexcept;

struct AnsiEncoderInfo {
    const char* name;
    AnsiEncoder encode;
};

// Every ANSI encoder that this build has and this processor and code page
// can run, for tests and benchmarks: the plain one first, the one that
// EncodeUTF8 takes last. All give the same bytes.
std::span<const AnsiEncoderInfo> AnsiEncoders();

} // namespace modToUTF8
