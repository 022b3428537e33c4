#include "platform/files/codepage.h"

#include <bit>

// ZF_SSE2 comes from CMake, for x86-64 processors; elsewhere the plain
// loop runs.
#ifdef ZF_SSE2
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr CodePage MakeWindows1252()
{
    CodePage cp{};
    // Identity first: outside 80-9F each byte already equals its character, so only those 32
    // entries are replaced below.
    for (unsigned b = 0; b < 256; ++b)
        cp[b] = static_cast<char16_t>(b);
    constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
    };
    for (unsigned i = 0; i < 32; ++i)
        cp[0x80 + i] = high[i];
    return cp;
}

constexpr CodePage kWindows1252 = MakeWindows1252();

} // namespace

const CodePage& Windows1252() noexcept
{
    return kWindows1252;
}

void DecodeAnsi(const std::uint8_t* in, std::size_t n, char16_t* out) noexcept
{
    // Every single-byte ANSI code page keeps ASCII: bytes below 80 widen as
    // they are, and only the few high bytes need the table.
    const CodePage& cp = AnsiCodePage();
    std::size_t i = 0;
#ifdef ZF_SSE2
    const auto block = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(v, zero));
        for (auto high = static_cast<unsigned>(_mm_movemask_epi8(v)); high != 0; high &= high - 1) {
            const std::size_t k = at + static_cast<std::size_t>(std::countr_zero(high));
            out[k] = cp[in[k]];
        }
    };
    if (n >= 16) {
        for (; i + 16 <= n; i += 16)
            block(i);
        if (i < n)
            block(n - 16); // the tail, overlapping bytes already decoded
        return;
    }
#endif
    for (; i < n; ++i)
        out[i] = cp[in[i]];
}

} // namespace platform
