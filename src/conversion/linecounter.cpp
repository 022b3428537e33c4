#include "conversion/linecounter.h"

#include "platform/files/files.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "conversion/simd.h"

namespace modToUTF8 {

namespace {

// The chunks are counted as raw bytes: every single-byte ANSI code page
// decodes byte 13, and no other, to CR, and byte 10 alone to LF, so the
// counts are those of the text.
LineBreaks CountBreaks(const std::uint8_t* p, std::size_t n)
{
    LineBreaks count;
    std::size_t i = 0;
#ifdef ZF_SSE2
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // Byte lanes count up to 255 hits before they are summed.
        __m128i crLanes = zero;
        __m128i lfLanes = zero;
        const std::size_t stop = std::min(n - (n - i) % 16, i + kCountLaneRun);
        for (; i < stop; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            crLanes = _mm_sub_epi8(crLanes, _mm_cmpeq_epi8(v, cr));
            lfLanes = _mm_sub_epi8(lfLanes, _mm_cmpeq_epi8(v, lf));
        }
        count.crs += SumLanes(crLanes);
        count.lfs += SumLanes(lfLanes);
    }
#endif
    for (; i < n; ++i) {
        count.crs += p[i] == '\r';
        count.lfs += p[i] == '\n';
    }
    return count;
}

// Counts the CRs and LFs of the file's bytes as they lie in the file
// services' buffers, several pieces at once for a large file: the same
// counts as chunk by chunk, without copying them into a chunk.
// The length that the system reports only tells how much to read at once:
// a file that grew meanwhile, or one whose length is reported wrongly, is
// read on to its end.
LineBreaks ChunkedScan(platform::Handle h)
{
    std::atomic<std::int64_t> crs{0};
    std::atomic<std::int64_t> lfs{0};
    platform::ReadBytesInAnyOrder(
        h, platform::LengthOf(h), [&](std::span<const std::uint8_t> piece) {
            const LineBreaks found = CountBreaks(piece.data(), piece.size());
            crs += found.crs;
            lfs += found.lfs;
        });
    LineBreaks count{crs.load(), lfs.load()};
    for (auto piece = platform::ReadBytesView(h, SIZE_MAX); !piece.empty();
         piece = platform::ReadBytesView(h, SIZE_MAX)) {
        const LineBreaks found = CountBreaks(piece.data(), piece.size());
        count.crs += found.crs;
        count.lfs += found.lfs;
    }
    return count;
}

std::int64_t WholeFileSplit(platform::Handle h)
{
    std::u16string text(static_cast<std::size_t>(platform::LengthOf(h)), u'\0');
    text.resize(platform::ReadText(h, text));
    std::u16string more(kCountChunk, u'\0');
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

std::int64_t CountLines(std::filesystem::path path, int method)
{
    return OnOpenFile(path, [&](platform::Handle h) -> std::int64_t {
        const double sizeTest = static_cast<double>(platform::FileLength(path)) / 1024.0;
        if ((sizeTest < static_cast<double>(kSplitBelow) / 1024.0 && method == CountAutomatic) ||
            method == CountSplit)
            return WholeFileSplit(h);
        return ChunkedScan(h).crs;
    });
}

LineBreaks CountLineBreaks(const std::filesystem::path& path)
{
    return OnOpenFile(path, [](platform::Handle h) { return ChunkedScan(h); });
}

} // namespace modToUTF8
