// The plain kernel, for every processor: the reference the others must
// match.

#include "conversion/blockhash_kernels.h"

#include <bit>
#include <cstring>

namespace modToUTF8::blockhash::plain {

void CountBlocks(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                 BlockCounts& count) noexcept
{
    static_assert(std::endian::native == std::endian::little, "the words are read as they lie");
    for (std::size_t b = 0; b < blocks; ++b, p += kHashBlock) {
        std::uint64_t sum = 0;
        for (std::size_t t = 0; t < 16; ++t) {
            std::uint32_t u;
            // Copied because p may have any alignment.
            std::memcpy(&u, p + 4 * t, 4);
            // Widened before multiplying, or the product would lose its upper 32 bits.
            sum += std::uint64_t{u} * kWord[t];
        }
        for (std::size_t i = 0; i < kHashBlock; ++i) {
            count.crs += p[i] == '\r';
            count.lfs += p[i] == '\n';
            count.nuls += p[i] == 0;
        }
        // The factor is used before it advances: entering with kStep, block 0 gets kStep, block 1
        // its square, and after two blocks the caller holds the cube. Zero blocks leave it
        // unchanged.
        count.hash += sum * factor;
        factor *= kStep;
    }
}

} // namespace modToUTF8::blockhash::plain
