// The NEON kernel for ARM64, where NEON is always there. Each block of
// sixteen bytes: ASCII stored whole; ASCII and A0-FF expanded to pairs (C2/C3
// and the byte) that table look-ups pack; a block holding 80-9F looks their
// forms up in registers, spreads every byte to a slot of three and packs
// the slots. The masks are those of the AVX2 kernel; fewer bytes than a
// block go to the plain kernel.

#include "conversion/utf8encode_kernels.h"
#include "conversion/utf8encode_shared.h"

#include <arm_neon.h>

namespace modToUTF8::encode::neon {

namespace {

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
    // Each slot's table row: its four lengths less one, to base 3.
    static const std::uint8_t kBase3[16] = {1, 3, 9, 27, 1, 3, 9, 27, 1, 3, 9, 27, 1, 3, 9, 27};
    const uint8x16_t digits = vmulq_u8(vsubq_u8(length, vdupq_n_u8(1)), vld1q_u8(kBase3));
    std::uint32_t row[4];
    vst1q_u32(row, vpaddlq_u16(vpaddlq_u8(digits)));
    const uint8x16x2_t pairs = vzipq_u8(first, second);
    const uint8x16x2_t thirds = vzipq_u8(third, vdupq_n_u8(0));
    const uint16x8x2_t lo =
        vzipq_u16(vreinterpretq_u16_u8(pairs.val[0]), vreinterpretq_u16_u8(thirds.val[0]));
    const uint16x8x2_t hi =
        vzipq_u16(vreinterpretq_u16_u8(pairs.val[1]), vreinterpretq_u16_u8(thirds.val[1]));
    const uint8x16_t slots[4] = {vreinterpretq_u8_u16(lo.val[0]), vreinterpretq_u8_u16(lo.val[1]),
                                 vreinterpretq_u8_u16(hi.val[0]), vreinterpretq_u8_u16(hi.val[1])};
    for (unsigned g = 0; g < 4; ++g)
        out = Pack(slots[g], kMasks.slots[row[g]], kMasks.slotsLength[row[g]], out);
    return out;
}

} // namespace

std::uint8_t* EncodeAnsi(const std::uint8_t* p, std::size_t n, std::uint8_t* out) noexcept
{
    const AnsiTables& t = Tables();
    const std::uint8_t* const end = p + n;
    for (; end - p >= 16; p += 16)
        out = Block(t, vld1q_u8(p), out);
    return plain::EncodeAnsi(p, static_cast<std::size_t>(end - p), out);
}

} // namespace modToUTF8::encode::neon
