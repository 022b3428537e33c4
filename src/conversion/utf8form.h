#pragma once

// The UTF-8 form (RFC 3629) of one code point, written once for every
// encoder: the table of the ANSI code page and the UTF-16 lines. It has
// internal linkage, as the kernels' shared steps (utf8encode_shared.h), so
// that a file built for an instruction set beyond the baseline that took it
// would get a copy of its own, not one the linker could keep for all.

#include <cstdint>

namespace modToUTF8 {

namespace {

// Writes the one to four bytes of the form of `c` (no surrogate, at most
// U+10FFFF) to `out`; returns the end of what was written.
inline std::uint8_t* PutUtf8Form(char32_t c, std::uint8_t* out) noexcept
{
    if (c < 0x80) {
        *out++ = static_cast<std::uint8_t>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        *out++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<std::uint8_t>(0xE0 | (c >> 12));
        *out++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<std::uint8_t>(0xF0 | (c >> 18));
        *out++ = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

} // namespace modToUTF8
