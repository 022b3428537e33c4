#pragma once

// Many lines of UTF-16 text encoded in one call, as StringToUTF8 does for
// ANSI text: the bytes of a source that starts with a UTF-16 byte-order
// mark, in blocks cut anywhere (inside a code unit or a surrogate pair
// too), turned into the target's bytes by the same line rules in code
// units. The mark is not written, nor any U+FEFF before the first
// character, so that the target never starts with a mark.

#include <cstddef>
#include <cstdint>

namespace modToUTF8 {

// The form of a source's text, told by its first two bytes.
enum class TextForm : std::uint8_t {
    Ansi,
    Utf16Le, // starts with FF FE
    Utf16Be, // starts with FE FF
};

constexpr TextForm FormOf(std::uint8_t first, std::uint8_t second)
{
    if (first == 0xFF && second == 0xFE)
        return TextForm::Utf16Le;
    if (first == 0xFE && second == 0xFF)
        return TextForm::Utf16Be;
    return TextForm::Ansi;
}

// What stops a UTF-16 source from being converted.
enum class Utf16Fault : std::uint8_t {
    None,
    LoneSurrogate, // a surrogate without its partner
    OddLength,     // a last byte that is no whole code unit
};

// Where a UTF-16 source stands between two blocks.
struct Utf16State {
    explicit Utf16State(TextForm form) : bigEndian(form == TextForm::Utf16Be) {}

    bool bigEndian;
    bool atLineStart = true; // no character of the current line yet
    bool afterCr = false;    // the code unit before was a CR
    bool started = false;    // a character has been written
    int carried = -1;        // the first byte of a code unit cut by a block's end
    char16_t high = 0;       // a high surrogate waiting for its partner
    std::int64_t at = 0;     // the offset of the next byte in the source
    std::int64_t highAt = 0; // the offset of `high`
    std::int64_t crs = 0;    // the CR code units passed so far
    Utf16Fault fault = Utf16Fault::None;
    std::int64_t faultAt = 0; // the offset of the byte where the fault lies
};

// Room that EncodeUtf16Lines needs for `n` source bytes, and
// FinishUtf16Lines after them.
constexpr std::size_t Utf16LinesRoom(std::size_t n)
{
    return 3 * (n / 2 + 2) + 8;
}

// Encodes the `n` bytes at `in`, which follow what `state` has seen (the
// first two bytes of the source being its byte-order mark), into `out`
// (Utf16LinesRoom(n) bytes); returns the end of what was written. Stops at
// a fault, which it records in `state`; a state with a fault takes no more.
std::uint8_t* EncodeUtf16Lines(Utf16State& state, const std::uint8_t* in, std::size_t n,
                               std::uint8_t* out) noexcept;

// Ends the last line where the source ends without a line break; returns
// the end of what was written (at most 2 bytes). Records a fault for a
// source that ends inside a code unit or behind a lone high surrogate.
std::uint8_t* FinishUtf16Lines(Utf16State& state, std::uint8_t* out) noexcept;

// How many lines a line reader finds in what `state` has seen.
constexpr std::int64_t LinesSeen(const Utf16State& state)
{
    return state.crs + (state.atLineStart ? 0 : 1);
}

} // namespace modToUTF8
