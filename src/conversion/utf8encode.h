#pragma once

// UTF-8 encoding (RFC 3629) of ANSI text in memory, straight from its
// bytes, without byte-order mark.

#include "platform/files/codepage.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace modToUTF8 {

using platform::AnsiText;

// Room the encoders may use beyond the encoded bytes, for whole-block stores.
inline constexpr std::size_t kEncodeSlack = 64;

// The room to give an encoder for `length` characters.
constexpr std::size_t EncodeRoom(std::size_t length)
{
    return 3 * length + kEncodeSlack;
}

// Writes the UTF-8 encoding of `text` to `out`, which must have
// EncodeRoom(text.bytes.size()) bytes. Returns the end of what was written.
std::uint8_t* EncodeUTF8(AnsiText text, std::uint8_t* out) noexcept;

// One way of encoding `n` ANSI bytes at `in` to `out` (room as above).
using AnsiEncoder = std::uint8_t* (*)(const std::uint8_t* in, std::size_t n,
                                      std::uint8_t* out) noexcept;

struct AnsiEncoderInfo {
    const char* name;
    AnsiEncoder encode;
};

// Every ANSI encoder that this build has and this processor and code page
// can run: the plain one first, the one that EncodeUTF8 takes last. All
// give the same bytes; tests and benchmarks take each in turn.
std::span<const AnsiEncoderInfo> AnsiEncoders();

} // namespace modToUTF8
