#pragma once

// ZF_SSE2 comes from CMake, for x86-64 processors; elsewhere the plain
// loops run.
#ifdef ZF_SSE2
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
