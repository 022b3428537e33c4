/*
 * Pulls blocks from one callback and pushes their encoded form to the other, reusing two fixed
 * buffers while the line state carries over between blocks.
 */
#include "conversion/streamconverter.h"

#include "conversion/lineblock.h"
#include "conversion/sizes.h"

#include <vector>

namespace modToUTF8 {

void ConvertStream(const ReadSome& read, const WriteAll& write)
{
    // Read and encoded in blocks of the file converter's size, with its
    // line rules.
    std::vector<std::uint8_t> in(kLineBlock);
    std::vector<std::uint8_t> room(LinesRoom(kLineBlock));
    const std::span<char> into(reinterpret_cast<char*>(in.data()), in.size());
    LineState lines;
    for (;;) {
        const std::size_t n = read(into);
        if (n == 0)
            break;
        // Only the first n bytes are fresh: a short read leaves older data behind them.
        std::uint8_t* const end = EncodeLines(lines, in.data(), n, room.data());
        // `write` is not called with an empty span.
        if (end != room.data())
            write({room.data(), end});
    }
    std::uint8_t* const end = FinishLines(lines, room.data());
    if (end != room.data())
        write({room.data(), end});
}

} // namespace modToUTF8
