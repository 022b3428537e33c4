#pragma once

// Inside the encoder: the tables the routines share and the routines of
// each instruction set. Each routine lives in a file of its own, built only
// for the processors it is for, and is picked at run time (utf8encode.cpp).

#include "conversion/utf8encode.h"

#include <cstddef>
#include <cstdint>

namespace modToUTF8::encode {

// What the routines need to know of the ANSI code page.
struct AnsiTables {
    // Each byte's UTF-8 form in up to three bytes, its length in the fourth.
    // Plain arrays: the routines built for other processors use no shared
    // inline code (an inline function compiled for AVX2 could be the one
    // the linker keeps for everybody).
    std::uint8_t utf8[256][4];
    // Bytes 00-7F are ASCII and A0-FF are U+00A0-U+00FF, as in Windows-1252;
    // the block routines rely on it and compute those forms.
    bool latin1;
    // For bytes 80-9F, by their low five bits: the first, second and third
    // bytes of their forms and the lengths, for table look-ups in registers.
    std::uint8_t first[32], second[32], third[32], length[32];
};

// Built once from the ANSI code page.
const AnsiTables& Tables() noexcept;

// One byte at a time through Tables().utf8; every build has it.
std::uint8_t* EncodeAnsiPlain(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;

// Sixteen bytes at a time, ASCII runs copied whole (x86-64; any code page).
std::uint8_t* EncodeAnsiSse2(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;

// Blocks expanded with shuffles (AVX2 on x86-64, NEON on ARM64; AVX2 copies
// the ASCII runs between sparse high bytes whole); only for code pages with
// Tables().latin1. The AVX2 file alone is built for more than the baseline:
// all it defines for the linker lies in a namespace of its own.
namespace avx2 {
std::uint8_t* EncodeAnsi(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;
}
std::uint8_t* EncodeAnsiNeon(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;

// UTF-16 text: code unit by code unit, and with SSE2 runs of ASCII.
std::uint8_t* EncodeU16Plain(const char16_t* p, const char16_t* end, std::uint8_t* out) noexcept;
std::uint8_t* EncodeU16Sse2(const char16_t* p, const char16_t* end, std::uint8_t* out) noexcept;

// Encodes the one code unit (or surrogate pair) at `p`, at least U+0080;
// moves `p` past it.
inline std::uint8_t* PutNonAscii(const char16_t*& p, const char16_t* end,
                                 std::uint8_t* out) noexcept
{
    const char32_t c = *p++;
    if (c < 0x800) {
        *out++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        *out++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
        const char32_t cp = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
        *out++ = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
        *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else {
        const char32_t cp = (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
        *out++ = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
        *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace modToUTF8::encode
