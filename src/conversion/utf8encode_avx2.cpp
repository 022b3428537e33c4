// The AVX2 kernel, built with AVX2 enabled and run only where the processor
// has it. Text with few high bytes (lines of names and addresses) goes from
// high byte to high byte: the ASCII run before each is copied whole from the
// input and the byte's form put from the table. Where high bytes are dense,
// blocks of thirty-two: ASCII is stored whole; blocks without 80-9F expand
// to pairs (C2/C3 and the byte, or the ASCII byte alone) that shuffles pack;
// a few bytes in 80-9F cut the pairs, and a block full of them is done in
// halves of sixteen: their forms are looked up in registers, every byte is
// spread to a slot of three and the slots are packed. Fewer bytes than a
// block go to the plain kernel.
// Nothing here is for the linker to share with other files: what is not in
// this file's namespace has internal linkage (see utf8encode_shared.h), and
// a check on the object's symbols holds it to that
// (tests/conversion/isa_symbols.cmake).

#include "conversion/utf8encode_kernels.h"
#include "conversion/utf8encode_shared.h"

#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace modToUTF8::encode::avx2 {

namespace {

// Bit counts of its own: std::popcount and std::countr_zero are templates
// that other files emit too, and a debug build's copy from here could be
// the one the linker keeps for all of them.
inline int Ones(std::uint64_t v) noexcept
{
#if defined(_MSC_VER) && !defined(__clang__)
    return static_cast<int>(__popcnt64(v));
#else
    return __builtin_popcountll(v);
#endif
}

// The number of zeros below the lowest one of `v` (not 0).
inline int LowZeros(std::uint64_t v) noexcept
{
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long at;
    _BitScanForward64(&at, v);
    return static_cast<int>(at);
#else
    return __builtin_ctzll(v);
#endif
}

inline __m128i Load(const void* p) noexcept
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store(void* p, __m128i v) noexcept
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

inline __m256i Load32(const std::uint8_t* p) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void Store32(std::uint8_t* p, __m256i v) noexcept
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

inline __m128i Bytes(int b) noexcept
{
    return _mm_set1_epi8(static_cast<char>(b));
}

inline std::uint8_t* Pack(__m128i v, const Shuffle& s, unsigned length, std::uint8_t* out) noexcept
{
    Store(out, _mm_shuffle_epi8(v, Load(s.index)));
    return out + length;
}

// Encodes sixteen bytes `v` whose top bits are `high`.
inline std::uint8_t* Block(const AnsiTables& t, __m128i v, unsigned high,
                           std::uint8_t* out) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i isHigh = _mm_cmpgt_epi8(zero, v);
    // A0-BF lead with C2, C0-FF with C3; the second byte is the byte with
    // bit 6 cleared.
    const __m128i lead = _mm_sub_epi8(Bytes(0xC2), _mm_cmpgt_epi8(v, Bytes(0xBF)));
    __m128i first = _mm_blendv_epi8(v, lead, isHigh);
    __m128i second = _mm_and_si128(v, Bytes(0xBF));
    const __m128i c1 = _mm_cmpeq_epi8(_mm_and_si128(v, Bytes(0xE0)), Bytes(0x80));
    if (_mm_testz_si128(c1, c1)) {
        const unsigned a = high & 0xFF, b = high >> 8;
        out = Pack(_mm_unpacklo_epi8(first, second), kMasks.pairs[a], kMasks.pairsLength[a], out);
        return Pack(_mm_unpackhi_epi8(first, second), kMasks.pairs[b], kMasks.pairsLength[b], out);
    }
    const __m128i low4 = _mm_and_si128(v, Bytes(0x0F));
    const __m128i upper = _mm_cmpeq_epi8(_mm_and_si128(v, Bytes(0x10)), Bytes(0x10));
    const auto look = [&](const std::uint8_t* table) {
        return _mm_blendv_epi8(_mm_shuffle_epi8(Load(table), low4),
                               _mm_shuffle_epi8(Load(table + 16), low4), upper);
    };
    first = _mm_blendv_epi8(first, look(t.first), c1);
    second = _mm_blendv_epi8(second, look(t.second), c1);
    const __m128i third = look(t.third);
    const __m128i length = _mm_blendv_epi8(_mm_sub_epi8(Bytes(1), isHigh), look(t.length), c1);
    // Each slot's table row: its four lengths less one, to base 3.
    const __m128i rows = _mm_madd_epi16(
        _mm_maddubs_epi16(_mm_sub_epi8(length, Bytes(1)), _mm_set1_epi16(3 << 8 | 1)),
        _mm_set1_epi32(9 << 16 | 1));
    const unsigned row[4] = {static_cast<unsigned>(_mm_cvtsi128_si32(rows)),
                             static_cast<unsigned>(_mm_extract_epi32(rows, 1)),
                             static_cast<unsigned>(_mm_extract_epi32(rows, 2)),
                             static_cast<unsigned>(_mm_extract_epi32(rows, 3))};
    const __m128i lo = _mm_unpacklo_epi8(first, second);
    const __m128i hi = _mm_unpackhi_epi8(first, second);
    const __m128i thirdLo = _mm_unpacklo_epi8(third, zero);
    const __m128i thirdHi = _mm_unpackhi_epi8(third, zero);
    const __m128i slots[4] = {_mm_unpacklo_epi16(lo, thirdLo), _mm_unpackhi_epi16(lo, thirdLo),
                              _mm_unpacklo_epi16(hi, thirdHi), _mm_unpackhi_epi16(hi, thirdHi)};
    for (unsigned g = 0; g < 4; ++g)
        out = Pack(slots[g], kMasks.slots[row[g]], kMasks.slotsLength[row[g]], out);
    return out;
}

// Stores the pairs of thirty-two bytes, each ASCII byte alone and every
// other as C2/C3 and the byte: right for all bytes but those in 80-9F.
// Writes up to 64 bytes.
inline void StorePairs(__m256i v, unsigned high, std::uint8_t* out) noexcept
{
    const __m256i isHigh = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
    const __m256i lead =
        _mm256_sub_epi8(_mm256_set1_epi8(static_cast<char>(0xC2)),
                        _mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(0xBF))));
    const __m256i first = _mm256_blendv_epi8(v, lead, isHigh);
    const __m256i second = _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xBF)));
    // Lane by lane: lo holds the pairs of bytes 0-7 and 16-23, hi of 8-15 and 24-31.
    const __m256i lo = _mm256_unpacklo_epi8(first, second);
    const __m256i hi = _mm256_unpackhi_epi8(first, second);
    const unsigned m0 = high & 0xFF, m1 = (high >> 8) & 0xFF, m2 = (high >> 16) & 0xFF,
                   m3 = high >> 24;
    const auto both = [](const Shuffle& a, const Shuffle& b) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(Load(a.index)), Load(b.index), 1);
    };
    const __m256i a = _mm256_shuffle_epi8(lo, both(kMasks.pairs[m0], kMasks.pairs[m2]));
    const __m256i b = _mm256_shuffle_epi8(hi, both(kMasks.pairs[m1], kMasks.pairs[m3]));
    Store(out, _mm256_castsi256_si128(a));
    out += kMasks.pairsLength[m0];
    Store(out, _mm256_castsi256_si128(b));
    out += kMasks.pairsLength[m1];
    Store(out, _mm256_extracti128_si256(a, 1));
    out += kMasks.pairsLength[m2];
    Store(out, _mm256_extracti128_si256(b, 1));
}

// Which of thirty-two bytes are in 80-9F.
inline unsigned C1(__m256i v) noexcept
{
    return static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xE0))),
                          _mm256_set1_epi8(static_cast<char>(0x80)))));
}

// The length of the pairs of the first k (<= 32) of bytes whose top bits are `high`.
inline std::size_t PairsLength(unsigned high, unsigned k) noexcept
{
    const auto below = (std::uint64_t{1} << k) - 1;
    return k + static_cast<unsigned>(Ones(high & below));
}

// Blocks with more bytes in 80-9F than this go to the table look-ups in
// registers; below it, the pairs are cut at each such byte.
constexpr int kFewC1 = 2;

// Encodes the thirty-two bytes `v` in halves through the look-ups.
inline std::uint8_t* Halves(const AnsiTables& t, __m256i v, unsigned high,
                            std::uint8_t* out) noexcept
{
    out = Block(t, _mm256_castsi256_si128(v), high & 0xFFFF, out);
    return Block(t, _mm256_extracti128_si256(v, 1), high >> 16, out);
}

// Sliding windows of shuffle indices for moving a block down by s bytes:
// low + s takes the bytes from s on of a lane, high + s those of the next.
constexpr auto kWindows = [] {
    struct {
        std::uint8_t low[48];
        std::uint8_t high[48];
    } w{};
    for (unsigned i = 0; i < 48; ++i) {
        w.low[i] = i < 16 ? static_cast<std::uint8_t>(i) : 0x80;
        w.high[i] = i >= 16 && i < 32 ? static_cast<std::uint8_t>(i - 16) : 0x80;
    }
    return w;
}();

// `v` moved down by s (<= 32) bytes, zeros in from the top.
inline __m256i Down(__m256i v, __m256i upper, unsigned s) noexcept
{
    const auto window = [](const std::uint8_t* at) {
        return _mm256_broadcastsi128_si256(Load(at));
    };
    return _mm256_or_si256(_mm256_shuffle_epi8(v, window(kWindows.low + s)),
                           _mm256_shuffle_epi8(upper, window(kWindows.high + s)));
}

// Encodes the block of thirty-two bytes `v` at `p`.
inline std::uint8_t* Step(const AnsiTables& t, const std::uint8_t* p, __m256i v,
                          std::uint8_t* out) noexcept
{
    const auto high = static_cast<unsigned>(_mm256_movemask_epi8(v));
    if (high == 0) {
        Store32(out, v);
        return out + 32;
    }
    StorePairs(v, high, out);
    unsigned c1 = C1(v);
    if (c1 == 0)
        return out + PairsLength(high, 32);
    if (Ones(c1) > kFewC1)
        return Halves(t, v, high, out);
    // The pairs are right up to the first byte in 80-9F; that byte comes
    // from the table, and the bytes behind it are moved down and paired anew.
    const __m256i upper = _mm256_permute2x128_si256(v, v, 0x81);
    // The top bits from byte `from` (<= 32) on.
    const auto highFrom = [high](unsigned from) {
        return static_cast<unsigned>(std::uint64_t{high} >> from);
    };
    unsigned from = 0;
    for (;;) {
        const auto k = static_cast<unsigned>(LowZeros(c1));
        out = Put(t, p[k], out + PairsLength(highFrom(from), k - from));
        from = k + 1;
        c1 &= c1 - 1;
        StorePairs(Down(v, upper, from), highFrom(from), out);
        if (c1 == 0)
            return out + PairsLength(highFrom(from), 32 - from);
    }
}

// The bytes from `p` to `end` in blocks, the rest through the plain kernel.
[[gnu::noinline]] std::uint8_t* Blocks(const AnsiTables& t, const std::uint8_t* p,
                                       const std::uint8_t* end, std::uint8_t* out) noexcept
{
    for (; end - p >= 32; p += 32)
        out = Step(t, p, Load32(p), out);
    return plain::EncodeAnsi(p, static_cast<std::size_t>(end - p), out);
}

// The top bits of the sixty-four bytes a, b.
inline std::uint64_t HighOf(__m256i a, __m256i b) noexcept
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(b))} << 32 |
           static_cast<std::uint32_t>(_mm256_movemask_epi8(a));
}

inline std::uint64_t High64(const std::uint8_t* p) noexcept
{
    return HighOf(Load32(p), Load32(p + 32));
}

// Where the runs are copied from in sixty-fours: the text itself, but for
// the last sixty-four bytes a copy with room behind it, so that nothing
// past the end is read.
struct Source {
    const std::uint8_t* lastFrom; // the text's end less 64
    const std::uint8_t* copy;     // of [lastFrom, end), 64 zeros behind

    const std::uint8_t* At(const std::uint8_t* s) const noexcept
    {
        return s <= lastFrom ? s : copy + (s - lastFrom);
    }
};

// Copies the ASCII run [s, e) to `out` in sixty-fours: a single copy of
// up to 64 bytes costs less than a guess at the run's length gone wrong.
inline std::uint8_t* Run(const Source& src, const std::uint8_t* s, const std::uint8_t* e,
                         std::uint8_t* out) noexcept
{
    const std::uint8_t* from = src.At(s);
    Store32(out, Load32(from));
    Store32(out + 32, Load32(from + 32));
    const auto n = static_cast<std::size_t>(e - s);
    if (n > 64) [[unlikely]] {
        for (std::size_t i = 64; i < n; i += 64) {
            from = src.At(s + i);
            Store32(out + i, Load32(from));
            Store32(out + i + 32, Load32(from + 32));
        }
    }
    return out + n;
}

// From the first window of 128 bytes with more high bytes than this on, the
// text goes to the blocks: dense text tends to stay dense.
constexpr int kDense = 16;

// Encodes the high bytes of a window at `c`, whose top bits are m0 (bytes
// 0-63) and m1 (64-127), each with the ASCII run from `run` before it.
inline std::uint8_t* Walk(const AnsiTables& t, const Source& src, const std::uint8_t* c,
                          std::uint64_t m0, std::uint64_t m1, const std::uint8_t*& run,
                          std::uint8_t* out) noexcept
{
    while (m0 | m1) {
        if (m0 == 0) {
            c += 64;
            m0 = m1;
            m1 = 0;
        }
        const std::uint8_t* high = c + LowZeros(m0);
        m0 &= m0 - 1;
        out = Put(t, *high, Run(src, run, high, out));
        run = high + 1;
    }
    return out;
}

} // namespace

std::uint8_t* EncodeAnsi(const std::uint8_t* p, std::size_t n, std::uint8_t* out) noexcept
{
    const AnsiTables& t = Tables();
    const std::uint8_t* const end = p + n;
    if (n < 32) // not one whole block
        return plain::EncodeAnsi(p, n, out);
    if (n < 64)
        return Blocks(t, p, end, out);
    const __m256i last0 = Load32(end - 64), last1 = Load32(end - 32);
    const std::uint64_t lastHigh = HighOf(last0, last1);
    if (n <= 128) { // a short line of ASCII alone: four stores
        const __m256i first0 = Load32(p), first1 = Load32(p + 32);
        if ((HighOf(first0, first1) | lastHigh) == 0) {
            Store32(out, first0);
            Store32(out + 32, first1);
            Store32(out + n - 64, last0);
            Store32(out + n - 32, last1);
            return out + n;
        }
    }
    alignas(32) std::uint8_t copy[128];
    Store32(copy, last0);
    Store32(copy + 32, last1);
    Store32(copy + 64, _mm256_setzero_si256());
    Store32(copy + 96, _mm256_setzero_si256());
    const Source src{end - 64, copy};
    const std::uint8_t* run = p;
    // Windows of 128 bytes; the top bits of the last are taken from the last
    // sixty-four, read above.
    for (const std::uint8_t* c = p;; c += 128) {
        const auto left = static_cast<std::size_t>(end - c);
        std::uint64_t m0, m1;
        if (left > 128) {
            m0 = High64(c);
            m1 = High64(c + 64);
        } else if (left > 64) {
            m0 = High64(c);
            m1 = lastHigh >> (128 - left);
        } else {
            m0 = lastHigh >> (64 - left);
            m1 = 0;
        }
        if (Ones(m0) + Ones(m1) > kDense) [[unlikely]]
            return Blocks(t, c, end, Run(src, run, c, out));
        out = Walk(t, src, c, m0, m1, run, out);
        if (left <= 128)
            return Run(src, run, end, out);
    }
}

} // namespace modToUTF8::encode::avx2
