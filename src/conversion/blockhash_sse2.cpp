// The SSE2 kernel, the baseline of every x86-64 processor: each block as
// four vectors of sixteen bytes.

#include "conversion/blockhash_kernels.h"
#include "conversion/simd.h"

#include <emmintrin.h>

namespace modToUTF8::blockhash::sse2 {

void CountBlocks(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                 BlockCounts& count) noexcept
{
    // pmuludq multiplies the words 0 and 2 of its operands into two 64-bit
    // lanes; the words 1 and 3 are shifted down to take their place.
    __m128i even[4], odd[4];
    for (int k = 0; k < 4; ++k) {
        even[k] =
            _mm_set_epi32(0, static_cast<int>(kWord[4 * k + 2]), 0, static_cast<int>(kWord[4 * k]));
        odd[k] = _mm_set_epi32(0, static_cast<int>(kWord[4 * k + 3]), 0,
                               static_cast<int>(kWord[4 * k + 1]));
    }
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // Byte lanes count up to 255 hits before they are summed: four a block.
    constexpr std::size_t kRun = 255 / (kHashBlock / 16);
    std::uint64_t hash = 0;
    for (std::size_t b = 0; b < blocks;) {
        __m128i crLanes = zero;
        __m128i lfLanes = zero;
        __m128i nulLanes = zero;
        for (const std::size_t stop = blocks - b < kRun ? blocks : b + kRun; b < stop;
             ++b, p += kHashBlock) {
            __m128i sum = zero;
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
                crLanes = _mm_sub_epi8(crLanes, _mm_cmpeq_epi8(v, cr));
                lfLanes = _mm_sub_epi8(lfLanes, _mm_cmpeq_epi8(v, lf));
                nulLanes = _mm_sub_epi8(nulLanes, _mm_cmpeq_epi8(v, zero));
                sum = _mm_add_epi64(sum, _mm_mul_epu32(v, even[k]));
                sum = _mm_add_epi64(sum, _mm_mul_epu32(_mm_srli_epi64(v, 32), odd[k]));
            }
            std::uint64_t lanes[2];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sum);
            hash += (lanes[0] + lanes[1]) * factor;
            factor *= kStep;
        }
        count.crs += SumLanes(crLanes);
        count.lfs += SumLanes(lfLanes);
        count.nuls += SumLanes(nulLanes);
    }
    count.hash += hash;
}

} // namespace modToUTF8::blockhash::sse2
