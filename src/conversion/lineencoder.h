#pragma once

#include "conversion/stream.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace modToUTF8 {

// The encoded form of one line: its UTF-8 bytes, no byte-order mark.
using ByteArray = std::vector<std::uint8_t>;

// Encodes `text` as UTF-8 without byte-order mark, through a fresh Stream,
// into `bytes` (its old content replaced, its capacity reused).
// Throws platform::Error when a step of the stream fails; `bytes` is then
// left empty.
void StringToUTF8(std::u16string_view text, ByteArray& bytes);
void StringToUTF8(AnsiText text, ByteArray& bytes);

// The same, returning a new byte array.
ByteArray StringToUTF8(std::u16string_view text);

// The same, with the stream building the bytes in `room`, which must have
// EncodeRoom(text.bytes.size()) bytes (else std::length_error): for a
// caller that writes them from there. Returns them, a view into `room`.
std::span<const std::uint8_t> StringToUTF8(AnsiText text, std::span<std::uint8_t> room);

} // namespace modToUTF8
