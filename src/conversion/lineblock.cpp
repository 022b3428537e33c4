#include "conversion/lineblock.h"

#include "conversion/sizes.h"

#include <bit>
#include <cstring>

#include "conversion/simd.h"

namespace modToUTF8 {

namespace {

// A CR that the line loop can pass with the bytes around it: CR LF with a
// character behind, so that the next line is not empty. Runs of such lines
// encode as one piece, since CR and LF stay 0D and 0A.
inline bool Passable(const std::uint8_t* c, const std::uint8_t* end) noexcept
{
    return end - c > 2 && c[1] == '\n' && c[2] != '\r';
}

// The first CR in [p, end) that is not passable, or `end`; adds the CRs
// passed to `crs`.
const std::uint8_t* FindStop(const std::uint8_t* p, const std::uint8_t* end,
                             std::int64_t& crs) noexcept
{
#ifdef ZF_SSE2
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // The CRs passed are counted in byte lanes, summed before one could
    // overflow.
    __m128i lanes = zero;
    std::size_t run = 0;
    const auto sum = [&] {
        crs += SumLanes(lanes);
        lanes = zero;
        run = 0;
    };
    while (end - p >= 18) {
        const auto at = [p](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        };
        const __m128i crs0 = _mm_cmpeq_epi8(at(0), cr);
        const __m128i lfs1 = _mm_cmpeq_epi8(at(1), lf);
        const __m128i crs2 = _mm_cmpeq_epi8(at(2), cr);
        const __m128i stop = _mm_and_si128(crs0, _mm_or_si128(_mm_andnot_si128(lfs1, crs0), crs2));
        if (const auto stopMask = static_cast<unsigned>(_mm_movemask_epi8(stop))) {
            sum();
            // The CRs in front of the stop: few, one bit each. (std::popcount
            // is a library call on processors without POPCNT.)
            for (auto before = static_cast<unsigned>(_mm_movemask_epi8(crs0)) &
                               ((1u << std::countr_zero(stopMask)) - 1);
                 before != 0; before &= before - 1)
                ++crs;
            return p + std::countr_zero(stopMask);
        }
        lanes = _mm_sub_epi8(lanes, crs0);
        run += 16;
        if (run == kCountLaneRun)
            sum();
        p += 16;
    }
    sum();
#endif
    for (;;) {
        const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
        if (!hit)
            return end;
        const auto* c = static_cast<const std::uint8_t*>(hit);
        if (!Passable(c, end))
            return c;
        ++crs;
        p = c + 1;
    }
}

} // namespace

std::uint8_t* StringToUTF8(LineState& state, const std::uint8_t* in, std::size_t n,
                           std::uint8_t* out) noexcept
{
    const std::uint8_t* p = in;
    const std::uint8_t* const end = in + n;
    while (p < end) {
        if (state.atLineStart) {
            const std::uint8_t b = *p;
            if (b == '\n' && state.afterCr) { // the LF of a CR LF
                ++p;
                state.afterCr = false;
                continue;
            }
            if (b == '\r') { // an empty line: nothing written
                ++p;
                ++state.crs;
                state.afterCr = true;
                continue;
            }
            state.atLineStart = false;
            state.afterCr = false;
        }
        // Inside a non-empty line: it and the whole lines behind it up to
        // the next CR that needs a look of its own.
        const std::uint8_t* const stop = FindStop(p, end, state.crs);
        if (stop > p)
            out = EncodeUTF8(
                AnsiText{{reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p)}},
                out);
        if (stop == end)
            break;
        *out++ = '\r';
        *out++ = '\n';
        ++state.crs;
        state.atLineStart = true;
        state.afterCr = true;
        p = stop + 1;
    }
    return out;
}

std::uint8_t* FinishLines(const LineState& state, std::uint8_t* out) noexcept
{
    if (!state.atLineStart) {
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

} // namespace modToUTF8
