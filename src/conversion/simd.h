#pragma once

// SSE2 is part of every x86-64 processor; elsewhere the plain loops run.
#if defined(__SSE2__) || defined(_M_X64)
#define ZF_SSE2 1
#include <emmintrin.h>

namespace modToUTF8 {

// The sum of the sixteen unsigned byte lanes of `lanes`.
inline int SumLanes(__m128i lanes) noexcept
{
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

} // namespace modToUTF8
#endif
