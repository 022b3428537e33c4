// The SSE2 routines, the baseline of every x86-64 processor. Without byte
// shuffles the ANSI blocks are encoded as runs: the ASCII bytes between two
// high bytes copied sixteen at a time, each high byte through the table.

#include "conversion/utf8encode_routines.h"

#include <array>
#include <bit>
#include <cstring>

#include <emmintrin.h>

namespace modToUTF8::encode {

namespace {

inline __m128i Load(const void* p) noexcept
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store(void* p, __m128i v) noexcept
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

inline std::uint8_t* Put(const AnsiTables& t, std::uint8_t byte, std::uint8_t* out) noexcept
{
    const auto& e = t.utf8[byte];
    std::memcpy(out, e, 4);
    return out + e[3];
}

// Encodes the sixteen bytes at `p`, reading up to 32 bytes ahead.
inline std::uint8_t* Block(const AnsiTables& t, const std::uint8_t* p, std::uint8_t* out) noexcept
{
    const __m128i v = Load(p);
    Store(out, v);
    auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0)
        return out + 16;
    unsigned from = 0;
    do {
        const auto k = static_cast<unsigned>(std::countr_zero(high));
        high &= high - 1;
        Store(out, Load(p + from));
        out = Put(t, p[k], out + (k - from));
        from = k + 1;
    } while (high != 0);
    Store(out, Load(p + from));
    return out + (16 - from);
}

// kKeepFront[k]: sixteen bytes of which the first k are FF, the rest 00.
constexpr auto kKeepFront = [] {
    std::array<std::array<std::uint8_t, 16>, 17> masks{};
    for (std::size_t k = 0; k <= 16; ++k)
        for (std::size_t i = 0; i < k; ++i)
            masks[k][i] = 0xFF;
    return masks;
}();

} // namespace

std::uint8_t* EncodeAnsiSse2(const std::uint8_t* p, std::size_t n, std::uint8_t* out) noexcept
{
    const AnsiTables& t = Tables();
    const std::uint8_t* const end = p + n;
    for (; end - p >= 32; p += 16)
        out = Block(t, p, out);
    if (end - p >= 16) {
        const __m128i v = Load(p);
        if (_mm_movemask_epi8(v) == 0) {
            Store(out, v);
            out += 16;
            p += 16;
        }
    }
    // The tail: one load of the text's last sixteen bytes. An ASCII tail is
    // stored in one go, the output bytes already in front of it kept.
    const auto left = static_cast<std::size_t>(end - p);
    if (left > 0 && left < 16 && n >= 16) {
        const __m128i v = Load(end - 16);
        const std::size_t skip = 16 - left;
        if ((static_cast<unsigned>(_mm_movemask_epi8(v)) >> skip) == 0) {
            const __m128i keep = Load(kKeepFront[skip].data());
            std::uint8_t* at = out - skip;
            Store(at, _mm_or_si128(_mm_and_si128(keep, Load(at)), _mm_andnot_si128(keep, v)));
            return out + left;
        }
    }
    return EncodeAnsiPlain(p, left, out);
}

std::uint8_t* EncodeU16Sse2(const char16_t* p, const char16_t* end, std::uint8_t* out) noexcept
{
    // Sixteen code units at a time: all sixteen narrowed and stored, and the
    // output moves on past the ASCII ones in front.
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (p < end) {
        while (end - p >= 16) {
            const __m128i a = Load(p);
            const __m128i b = Load(p + 8);
            Store(out, _mm_packus_epi16(a, b));
            const auto ascii =
                static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, nonAscii), zero))) |
                static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, nonAscii), zero)))
                    << 16;
            if (ascii == 0xFFFFFFFFu) {
                p += 16;
                out += 16;
                continue;
            }
            const auto run = static_cast<std::size_t>(std::countr_one(ascii)) / 2;
            p += run;
            out += run;
            break;
        }
        while (p < end && *p < 0x80)
            *out++ = static_cast<std::uint8_t>(*p++);
        if (p < end)
            out = PutNonAscii(p, end, out);
    }
    return out;
}

} // namespace modToUTF8::encode
