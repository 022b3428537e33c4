#pragma once

// Inside the encoder: the kernels, one file and one namespace per
// instruction set, each built only for the processors it is for and picked
// at run time (utf8encode.cpp), and the table of the ANSI code page they
// read. Each kernel encodes the whole blocks it does best and hands what is
// left, fewer bytes than a block, to the plain kernel.

#include "conversion/utf8encode.h"

#include <cstddef>
#include <cstdint>

namespace modToUTF8::encode {

// What the kernels need to know of the ANSI code page.
struct AnsiTables {
    // Each byte's UTF-8 form in up to three bytes, its length in the fourth.
    std::uint8_t utf8[256][4];
    // Bytes 00-7F are ASCII and A0-FF are U+00A0-U+00FF, as in Windows-1252;
    // the shuffle kernels rely on it and compute those forms.
    bool latin1;
    // For bytes 80-9F, by their low five bits: the first, second and third
    // bytes of their forms and the lengths, for table look-ups in registers.
    std::uint8_t first[32], second[32], third[32], length[32];
};

// Built once from the ANSI code page.
const AnsiTables& Tables() noexcept;

// One byte at a time through Tables().utf8, eight ASCII bytes at a time;
// every build has it, and every other kernel finishes with it.
namespace plain {
std::uint8_t* EncodeAnsi(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;
} // namespace plain

// x86-64's baseline: the ASCII runs between high bytes copied sixteen at a
// time (any code page).
namespace sse2 {
std::uint8_t* EncodeAnsi(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;
} // namespace sse2

// Only for code pages with Tables().latin1: AVX2 goes from high byte to
// high byte on sparse text and expands blocks of thirty-two with shuffles
// on dense text; it alone is built for more than the baseline, and all it
// defines for the linker lies in its namespace. NEON expands blocks of
// sixteen.
namespace avx2 {
std::uint8_t* EncodeAnsi(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;
} // namespace avx2

namespace neon {
std::uint8_t* EncodeAnsi(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;
} // namespace neon

} // namespace modToUTF8::encode
