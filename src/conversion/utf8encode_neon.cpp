// The NEON routine for ARM64, where NEON is always there. Each block of
// sixteen bytes: ASCII stored whole; ASCII and A0-FF expanded to pairs (C2/C3
// and the byte) that table look-ups pack; a block holding 80-9F looks their
// forms up in registers, spreads every byte to a slot of three and packs
// the slots. The masks are those of the AVX2 routine, built here again.

#include "conversion/utf8encode_routines.h"

#include <cstring>

#include <arm_neon.h>

namespace modToUTF8::encode {

namespace {

struct Shuffle {
    std::uint8_t index[16];
};

struct Masks {
    Shuffle pairs[256]; // by the high bytes of eight: keep each first, a second where high
    std::uint8_t pairsLength[256];
    Shuffle slots[256]; // by two bits of four: keep each first, a second, a third where long
    std::uint8_t slotsLength[256];
    Shuffle tail[16]; // tail[k]: the last k of sixteen bytes to the front, zeros behind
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
            m.pairs[high].index[n] = 0xFF;
    }
    for (unsigned bits = 0; bits < 256; ++bits) {
        const unsigned two = bits & 15, three = bits >> 4;
        unsigned n = 0;
        for (unsigned i = 0; i < 4; ++i) {
            m.slots[bits].index[n++] = static_cast<std::uint8_t>(4 * i);
            if ((two >> i) & 1)
                m.slots[bits].index[n++] = static_cast<std::uint8_t>(4 * i + 1);
            if ((three >> i) & 1)
                m.slots[bits].index[n++] = static_cast<std::uint8_t>(4 * i + 2);
        }
        m.slotsLength[bits] = static_cast<std::uint8_t>(n);
        for (; n < 16; ++n)
            m.slots[bits].index[n] = 0xFF;
    }
    for (unsigned k = 0; k < 16; ++k)
        for (unsigned i = 0; i < 16; ++i)
            m.tail[k].index[i] = i < k ? static_cast<std::uint8_t>(16 - k + i) : 0xFF;
    return m;
}

constexpr Masks kMasks = MakeMasks();

// Bit i set where byte i has its top bit set.
inline unsigned High(uint8x16_t v) noexcept
{
    static const std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                           1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vld1q_u8(kBits); // no vector literal: MSVC lacks them
    const uint8x16_t set = vandq_u8(vcltq_s8(vreinterpretq_s8_u8(v), vdupq_n_s8(0)), bits);
    return static_cast<unsigned>(vaddv_u8(vget_low_u8(set))) |
           static_cast<unsigned>(vaddv_u8(vget_high_u8(set))) << 8;
}

// The same for a mask of whole bytes (each 00 or FF).
inline unsigned Bits(uint8x16_t mask) noexcept
{
    return High(mask);
}

inline std::uint8_t* Pack(uint8x16_t v, const Shuffle& s, unsigned length,
                          std::uint8_t* out) noexcept
{
    vst1q_u8(out, vqtbl1q_u8(v, vld1q_u8(s.index)));
    return out + length;
}

inline std::uint8_t* Block(const AnsiTables& t, uint8x16_t v, std::uint8_t* out) noexcept
{
    if (vmaxvq_u8(v) < 0x80) {
        vst1q_u8(out, v);
        return out + 16;
    }
    const unsigned high = High(v);
    const uint8x16_t isHigh = vcgeq_u8(v, vdupq_n_u8(0x80));
    // A0-BF lead with C2, C0-FF with C3; the second byte is the byte with
    // bit 6 cleared.
    const uint8x16_t lead = vsubq_u8(vdupq_n_u8(0xC2), vcgeq_u8(v, vdupq_n_u8(0xC0)));
    uint8x16_t first = vbslq_u8(isHigh, lead, v);
    uint8x16_t second = vandq_u8(v, vdupq_n_u8(0xBF));
    const uint8x16_t c1 = vceqq_u8(vandq_u8(v, vdupq_n_u8(0xE0)), vdupq_n_u8(0x80));
    if (vmaxvq_u8(c1) == 0) {
        const uint8x16x2_t pairs = vzipq_u8(first, second);
        const unsigned a = high & 0xFF, b = high >> 8;
        out = Pack(pairs.val[0], kMasks.pairs[a], kMasks.pairsLength[a], out);
        return Pack(pairs.val[1], kMasks.pairs[b], kMasks.pairsLength[b], out);
    }
    // 80-9F: a look-up of 32 entries by the low five bits.
    const uint8x16_t low5 = vandq_u8(v, vdupq_n_u8(0x1F));
    const auto look = [&](const std::uint8_t* table) {
        const uint8x16x2_t both = {{vld1q_u8(table), vld1q_u8(table + 16)}};
        return vqtbl2q_u8(both, low5);
    };
    first = vbslq_u8(c1, look(t.first), first);
    second = vbslq_u8(c1, look(t.second), second);
    const uint8x16_t third = look(t.third);
    const uint8x16_t length =
        vbslq_u8(c1, look(t.length), vsubq_u8(vdupq_n_u8(1), isHigh)); // 1 - FF = 2
    const unsigned two = Bits(vcgtq_u8(length, vdupq_n_u8(1)));
    const unsigned three = Bits(vcgtq_u8(length, vdupq_n_u8(2)));
    const uint8x16x2_t pairs = vzipq_u8(first, second);
    const uint8x16x2_t thirds = vzipq_u8(third, vdupq_n_u8(0));
    const uint16x8x2_t lo =
        vzipq_u16(vreinterpretq_u16_u8(pairs.val[0]), vreinterpretq_u16_u8(thirds.val[0]));
    const uint16x8x2_t hi =
        vzipq_u16(vreinterpretq_u16_u8(pairs.val[1]), vreinterpretq_u16_u8(thirds.val[1]));
    const uint8x16_t slots[4] = {vreinterpretq_u8_u16(lo.val[0]), vreinterpretq_u8_u16(lo.val[1]),
                                 vreinterpretq_u8_u16(hi.val[0]), vreinterpretq_u8_u16(hi.val[1])};
    for (unsigned g = 0; g < 4; ++g) {
        const unsigned bits = ((two >> (4 * g)) & 15) | (((three >> (4 * g)) & 15) << 4);
        out = Pack(slots[g], kMasks.slots[bits], kMasks.slotsLength[bits], out);
    }
    return out;
}

} // namespace

std::uint8_t* EncodeAnsiNeon(const std::uint8_t* p, std::size_t n, std::uint8_t* out) noexcept
{
    const AnsiTables& t = Tables();
    const std::uint8_t* const end = p + n;
    for (; end - p >= 16; p += 16)
        out = Block(t, vld1q_u8(p), out);
    const auto left = static_cast<std::size_t>(end - p);
    if (left == 0)
        return out;
    // The tail as a block of its own, zeros behind it: they come out as one
    // byte each, at the end, and are taken back.
    uint8x16_t v;
    if (n >= 16) {
        v = vqtbl1q_u8(vld1q_u8(end - 16), vld1q_u8(kMasks.tail[left].index));
    } else {
        std::uint8_t bytes[16] = {};
        std::memcpy(bytes, p, left);
        v = vld1q_u8(bytes);
    }
    return Block(t, v, out) - (16 - left);
}

} // namespace modToUTF8::encode
