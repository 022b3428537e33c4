#pragma once

// Inside the count and hash: the kernels, one file and one namespace per
// instruction set, each built only for the processors it is for and picked
// at run time (blockhash.cpp), and the constants of the hash.

#include "conversion/blockhash.h"

#include <cstddef>
#include <cstdint>

namespace modToUTF8::blockhash {

// The hash: each block's sixteen little-endian words u[t] summed as
// u[t] * kWord[t], and block b's sum multiplied by kStep to the power
// b + 1; all modulo 2^64. Each factor is odd, so no change of one word can
// vanish from the sum. Not inline: each file has its own copy, and the one
// built for AVX2 shares nothing with the others.
constexpr std::uint32_t kWord[16] = {
    0x9E3779B1, 0x85EBCA77, 0xC2B2AE3D, 0x27D4EB2F, 0x165667B1, 0xD3A2646D, 0xFD7046C5, 0xB55A4F09,
    0x6A09E667, 0xBB67AE85, 0x3C6EF373, 0xA54FF53B, 0x510E527F, 0x9B05688D, 0x1F83D9AB, 0x5BE0CD19,
};
constexpr std::uint64_t kStep = 0x9E3779B97F4A7C15;

// A byte at a time, a word at a time; every build has it.
namespace plain {
void CountBlocks(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                 BlockCounts& count) noexcept;
} // namespace plain

// x86-64's baseline: sixteen bytes at a time, the words multiplied two at a
// time (pmuludq).
namespace sse2 {
void CountBlocks(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                 BlockCounts& count) noexcept;
} // namespace sse2

// Thirty-two bytes at a time, the words multiplied four at a time; it alone
// is built for more than the baseline, and all it defines for the linker
// lies in its namespace.
namespace avx2 {
void CountBlocks(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                 BlockCounts& count) noexcept;
} // namespace avx2

} // namespace modToUTF8::blockhash
