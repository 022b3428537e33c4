#include "conversion/linecounter.h"

#include "conversion/blockhash.h"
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

// The bytes are counted raw: every single-byte ANSI code page
// decodes byte 13, and no other, to CR, and byte 10 alone to LF, so the
// counts are those of the text.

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
    LineBreaks count;
    count.bytes = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t i = at; i < 2 && i - at < count.bytes; ++i)
        count.first[i] = bytes[static_cast<std::size_t>(i - at)];
    const BlockCounts found = CountAndHashAt(BlockCounters().back().count, at, bytes);
    count.crs = found.crs;
    count.lfs = found.lfs;
    count.nuls = found.nuls;
    count.hash = found.hash;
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
