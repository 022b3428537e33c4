#pragma once

// What the encoder's kernels share: the step that puts one byte's form and
// the masks of the shuffle kernels. All of it has internal linkage, so that
// each kernel's file gets a copy of its own, built for its instruction set:
// a shared inline function built for AVX2 could be the copy the linker
// keeps for every caller (tests/conversion/isa_symbols.cmake holds the AVX2
// objects to that).

#include "conversion/utf8encode_kernels.h"

#include <cstdint>
#include <cstring>

namespace modToUTF8::encode {

namespace {

// Puts the form of the ANSI byte `byte` from the table; writes four bytes,
// the length landing beyond the form, in the slack.
inline std::uint8_t* Put(const AnsiTables& t, std::uint8_t byte, std::uint8_t* out) noexcept
{
    const auto& e = t.utf8[byte];
    std::memcpy(out, e, 4);
    return out + e[3];
}

// The indices of a byte shuffle; an index with its top bit set gives a zero
// (SSSE3's pshufb and NEON's tbl alike).
struct alignas(16) Shuffle {
    std::uint8_t index[16];
};

// The masks that pack expanded bytes.
struct Masks {
    // By the high bytes of eight: of their pairs (first byte, second byte)
    // keep each first, a second where the byte is high.
    Shuffle pairs[256];
    std::uint8_t pairsLength[256];
    // By the lengths of four forms, less one, as a number to base 3 (the
    // first lowest): of their slots of four bytes keep each first byte, a
    // second and a third where the form is that long.
    Shuffle slots[81];
    std::uint8_t slotsLength[81];
};

constexpr Masks MakeMasks()
{
    Masks m{};
    for (unsigned high = 0; high < 256; ++high) {
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) {
            m.pairs[high].index[n++] = static_cast<std::uint8_t>(2 * i);
            if ((high >> i) & 1)
                m.pairs[high].index[n++] = static_cast<std::uint8_t>(2 * i + 1);
        }
        m.pairsLength[high] = static_cast<std::uint8_t>(n);
        for (; n < 16; ++n)
            m.pairs[high].index[n] = 0x80;
    }
    for (unsigned lengths = 0; lengths < 81; ++lengths) {
        unsigned n = 0;
        for (unsigned i = 0, rest = lengths; i < 4; ++i, rest /= 3)
            for (unsigned k = 0; k <= rest % 3; ++k)
                m.slots[lengths].index[n++] = static_cast<std::uint8_t>(4 * i + k);
        m.slotsLength[lengths] = static_cast<std::uint8_t>(n);
        for (; n < 16; ++n)
            m.slots[lengths].index[n] = 0x80;
    }
    return m;
}

constexpr Masks kMasks = MakeMasks();

} // namespace

} // namespace modToUTF8::encode
