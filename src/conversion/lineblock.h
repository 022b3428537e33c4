#pragma once

// The encoder of the conversion: a run of ANSI text, many lines in one
// call, as the bytes of a source come in blocks cut anywhere, turned into
// the target's bytes. Each line comes out as its UTF-8 without byte-order
// mark with CR LF appended; empty lines give nothing. A line ends at CR or
// CR LF; a lone LF is a character.

#include "conversion/utf8encode.h"

#include <cstddef>
#include <cstdint>

namespace modToUTF8 {

// Room that StringToUTF8 needs for `n` source bytes, and FinishLines after them.
constexpr std::size_t LinesRoom(std::size_t n)
{
    return EncodeRoom(n) + 2;
}

// Where the source stands between two blocks. The state after a byte
// depends on that byte and the one before it alone.
struct LineState {
    bool atLineStart = true; // no character of the current line yet
    bool afterCr = false;    // the byte before was a CR: a LF here is its pair
    std::int64_t crs = 0;    // the CRs passed so far
};

// Encodes the `n` bytes at `in`, which follow what `state` has seen, into
// `out` (LinesRoom(n) bytes); returns the end of what was written.
std::uint8_t* StringToUTF8(LineState& state, const std::uint8_t* in, std::size_t n,
                           std::uint8_t* out) noexcept;

// Ends the last line where the source ends without a line break; returns
// the end of what was written (at most 2 bytes).
std::uint8_t* FinishLines(const LineState& state, std::uint8_t* out) noexcept;

// How many lines a line reader finds in what `state` has seen: one per CR,
// and one more for characters behind the last CR.
constexpr std::int64_t LinesSeen(const LineState& state)
{
    return state.crs + (state.atLineStart ? 0 : 1);
}

} // namespace modToUTF8
