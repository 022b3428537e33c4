// The AVX2 kernel, built with AVX2 enabled and run only where the processor
// has it: each block as two vectors of thirty-two bytes.
// Nothing here is for the linker to share with other files: all of it lies
// in this file's namespace, no std:: template is called, and a check on the
// object's symbols holds it to that (tests/conversion/isa_symbols.cmake).

#include "conversion/blockhash_kernels.h"

#include <immintrin.h>

namespace modToUTF8::blockhash::avx2 {

namespace {

inline __m256i Load(const std::uint8_t* p) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __m256i Words(int t) noexcept
{
    // vpmuludq multiplies the words 0, 2, 4 and 6 of its operands into four
    // 64-bit lanes: the factors of the words t, t + 2, t + 4 and t + 6.
    return _mm256_set_epi32(0, static_cast<int>(kWord[t + 6]), 0, static_cast<int>(kWord[t + 4]), 0,
                            static_cast<int>(kWord[t + 2]), 0, static_cast<int>(kWord[t]));
}

// The sum of the four 64-bit lanes of `v`.
inline std::uint64_t SumQuads(__m256i v) noexcept
{
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
}

// The sum of the thirty-two unsigned byte lanes of `lanes`.
inline std::int64_t SumBytes(__m256i lanes) noexcept
{
    return static_cast<std::int64_t>(SumQuads(_mm256_sad_epu8(lanes, _mm256_setzero_si256())));
}

} // namespace

void CountBlocks(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                 BlockCounts& count) noexcept
{
    // The odd words are shifted down to take the place of the even ones.
    const __m256i even0 = Words(0), odd0 = Words(1), even1 = Words(8), odd1 = Words(9);
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    // Byte lanes count up to 255 hits before they are summed: two a block.
    constexpr std::size_t kRun = 255 / (kHashBlock / 32);
    std::uint64_t hash = 0;
    std::uint64_t f = factor;
    for (std::size_t b = 0; b < blocks;) {
        __m256i crLanes = zero;
        __m256i lfLanes = zero;
        __m256i nulLanes = zero;
        for (const std::size_t stop = blocks - b < kRun ? blocks : b + kRun; b < stop;
             ++b, p += kHashBlock) {
            const __m256i v0 = Load(p);
            const __m256i v1 = Load(p + 32);
            crLanes = _mm256_sub_epi8(crLanes, _mm256_cmpeq_epi8(v0, cr));
            lfLanes = _mm256_sub_epi8(lfLanes, _mm256_cmpeq_epi8(v0, lf));
            nulLanes = _mm256_sub_epi8(nulLanes, _mm256_cmpeq_epi8(v0, zero));
            crLanes = _mm256_sub_epi8(crLanes, _mm256_cmpeq_epi8(v1, cr));
            lfLanes = _mm256_sub_epi8(lfLanes, _mm256_cmpeq_epi8(v1, lf));
            nulLanes = _mm256_sub_epi8(nulLanes, _mm256_cmpeq_epi8(v1, zero));
            const __m256i sum0 = _mm256_add_epi64(
                _mm256_mul_epu32(v0, even0), _mm256_mul_epu32(_mm256_srli_epi64(v0, 32), odd0));
            const __m256i sum1 = _mm256_add_epi64(
                _mm256_mul_epu32(v1, even1), _mm256_mul_epu32(_mm256_srli_epi64(v1, 32), odd1));
            hash += SumQuads(_mm256_add_epi64(sum0, sum1)) * f;
            f *= kStep;
        }
        count.crs += SumBytes(crLanes);
        count.lfs += SumBytes(lfLanes);
        count.nuls += SumBytes(nulLanes);
    }
    count.hash += hash;
    factor = f;
}

} // namespace modToUTF8::blockhash::avx2
