#include "conversion/linecounter.h"

#include "platform/files/files.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "conversion/simd.h"

namespace modToUTF8 {

namespace {

// The hash: the file in blocks of 64 bytes at offsets divisible by 64, each
// block's sixteen little-endian words u[t] summed as u[t] * kWord[t], and
// block b's sum multiplied by kStep to the power b + 1; all modulo 2^64.
// Each factor is odd, so no change of one word can vanish from the sum.
constexpr std::size_t kHashBlock = 64;
constexpr std::uint32_t kWord[16] = {
    0x9E3779B1, 0x85EBCA77, 0xC2B2AE3D, 0x27D4EB2F, 0x165667B1, 0xD3A2646D, 0xFD7046C5, 0xB55A4F09,
    0x6A09E667, 0xBB67AE85, 0x3C6EF373, 0xA54FF53B, 0x510E527F, 0x9B05688D, 0x1F83D9AB, 0x5BE0CD19,
};
constexpr std::uint64_t kStep = 0x9E3779B97F4A7C15;

// kStep to the power `e`.
std::uint64_t StepPower(std::uint64_t e) noexcept
{
    std::uint64_t result = 1;
    for (std::uint64_t base = kStep; e != 0; e >>= 1, base *= base)
        if (e & 1)
            result *= base;
    return result;
}

// The bytes are counted raw: every single-byte ANSI code page
// decodes byte 13, and no other, to CR, and byte 10 alone to LF, so the
// counts are those of the text. The bytes of a block are counted and hashed
// in the same loop, which reads each of them once.

// Adds the CRs, LFs and NULs of the `n` bytes at `p` to `count`.
void CountBytes(const std::uint8_t* p, std::size_t n, LineBreaks& count) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        count.crs += p[i] == '\r';
        count.lfs += p[i] == '\n';
        count.nuls += p[i] == 0;
    }
}

// Counts `blocks` whole blocks at `p` into `count` and returns their hash,
// the first weighted by `factor`, which comes back as the factor of the
// block behind them.
std::uint64_t CountAndHashBlocks(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                                 LineBreaks& count) noexcept
{
    std::uint64_t hash = 0;
#ifdef ZF_SSE2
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
    static_assert(kCountLaneRun / kHashBlock >= 63);
    for (std::size_t b = 0; b < blocks;) {
        // Byte lanes count up to 255 hits before they are summed.
        __m128i crLanes = zero;
        __m128i lfLanes = zero;
        __m128i nulLanes = zero;
        for (const std::size_t stop = std::min(blocks, b + 63); b < stop; ++b, p += kHashBlock) {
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
#else
    for (std::size_t b = 0; b < blocks; ++b, p += kHashBlock) {
        CountBytes(p, kHashBlock, count);
        std::uint64_t sum = 0;
        for (std::size_t t = 0; t < 16; ++t) {
            std::uint32_t u;
            std::memcpy(&u, p + 4 * t, 4);
            sum += std::uint64_t{u} * kWord[t];
        }
        hash += sum * factor;
        factor *= kStep;
    }
#endif
    return hash;
}

// The chunked scan: counts the CRs, LFs and NULs of the file's bytes and
// hashes them as they lie in the file services' buffers, several pieces at
// once for a large file, without copying them.
// The length that the system reports only tells how much to read at once:
// a file that grew meanwhile, or one whose length is reported wrongly, is
// read on to its end.
LineBreaks ChunkedScan(platform::Handle h)
{
    LineBreaks count;
    std::mutex adding;
    const std::int64_t done = platform::ReadBytesInAnyOrder(
        h, platform::LengthOf(h), [&](std::int64_t at, std::span<const std::uint8_t> piece) {
            const LineBreaks found = CountBreaksAt(at, piece);
            const std::lock_guard<std::mutex> lock(adding);
            count += found;
        });
    std::int64_t at = done;
    for (auto piece = platform::ReadBytesView(h, SIZE_MAX); !piece.empty();
         piece = platform::ReadBytesView(h, SIZE_MAX)) {
        count += CountBreaksAt(at, piece);
        at += static_cast<std::int64_t>(piece.size());
    }
    return count;
}

std::int64_t WholeFileSplit(platform::Handle h)
{
    std::u16string text(static_cast<std::size_t>(platform::LengthOf(h)), u'\0');
    text.resize(platform::ReadText(h, text));
    // A file that grew since its length was taken is read on to its end.
    std::u16string more(4096, u'\0');
    while (const std::size_t n = platform::ReadText(h, more))
        text.append(more, 0, n);
    if (text.empty())
        return -1; // an empty text splits into no pieces
    std::int64_t pairs = 0;
    for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos;
         at = text.find(u"\r\n", at + 2))
        ++pairs;
    return pairs;
}

// Opens `path` on the next free handle, runs `count` on it and closes every
// file; on a failure the handle is abandoned and the failure passed on.
template <class Count> auto OnOpenFile(const std::filesystem::path& path, Count count)
{
    const platform::Handle h = platform::NextFreeHandle();
    platform::OpenBinaryRead(path, h);
    decltype(count(h)) result{};
    try {
        result = count(h);
    } catch (...) {
        platform::Abandon(h);
        throw;
    }
    platform::Close(h);
    platform::CloseAll();
    return result;
}

} // namespace

LineBreaks& LineBreaks::operator+=(const LineBreaks& more) noexcept
{
    crs += more.crs;
    lfs += more.lfs;
    nuls += more.nuls;
    bytes += more.bytes;
    hash += more.hash;
    first[0] |= more.first[0];
    first[1] |= more.first[1];
    return *this;
}

LineBreaks CountBreaksAt(std::int64_t at, std::span<const std::uint8_t> bytes) noexcept
{
    static_assert(std::endian::native == std::endian::little, "the words are read as they lie");
    LineBreaks count;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    count.bytes = static_cast<std::int64_t>(n);
    for (std::int64_t i = at; i < 2 && i - at < count.bytes; ++i)
        count.first[i] = p[i - at];
    if (n == 0)
        return count;
    std::uint64_t factor = StepPower(static_cast<std::uint64_t>(at) / kHashBlock + 1);
    // A block that the piece cuts: its bytes counted, and hashed at their
    // places with zeros around them.
    const auto part = [&](std::size_t from, std::size_t size) {
        CountBytes(p, size, count);
        std::uint8_t whole[kHashBlock] = {};
        std::memcpy(whole + from, p, size);
        LineBreaks padding;
        count.hash += CountAndHashBlocks(whole, 1, factor, padding);
        p += size;
        n -= size;
    };
    if (const auto from = static_cast<std::size_t>(static_cast<std::uint64_t>(at) % kHashBlock);
        from != 0 || n < kHashBlock)
        part(from, std::min(n, kHashBlock - from));
    const std::size_t blocks = n / kHashBlock;
    const std::uint64_t hash = CountAndHashBlocks(p, blocks, factor, count);
    count.hash += hash;
    p += blocks * kHashBlock;
    n -= blocks * kHashBlock;
    if (n != 0)
        part(0, n);
    return count;
}

std::int64_t CountLines(std::filesystem::path path, int method, LineBreaks* found)
{
    return OnOpenFile(path, [&](platform::Handle h) -> std::int64_t {
        const double sizeTest = static_cast<double>(platform::FileLength(path)) / 1024.0;
        if ((sizeTest < static_cast<double>(kSplitBelow) / 1024.0 && method == CountAutomatic) ||
            method == CountSplit)
            return WholeFileSplit(h);
        const LineBreaks count = ChunkedScan(h);
        if (found)
            *found = count;
        return count.crs;
    });
}

} // namespace modToUTF8
