// The count and hash's front: the kernels this processor can run, and the
// blocks that a piece cuts at its ends.

#include "conversion/blockhash.h"

#include "conversion/blockhash_kernels.h"
#include "conversion/cpu.h"

#include <algorithm>
#include <cstring>

namespace modToUTF8 {

namespace {

struct Choice {
    BlockCounterInfo list[3];
    std::size_t size;
};

Choice Choose() noexcept
{
    Choice c{{{"plain", blockhash::plain::CountBlocks}}, 1};
#if defined(ZF_SSE2)
    c.list[c.size++] = {"sse2", blockhash::sse2::CountBlocks};
    if (HasAvx2())
        c.list[c.size++] = {"avx2", blockhash::avx2::CountBlocks};
#endif
    return c;
}

// kStep to the power `e`.
std::uint64_t StepPower(std::uint64_t e) noexcept
{
    std::uint64_t result = 1;
    for (std::uint64_t base = blockhash::kStep; e != 0; e >>= 1, base *= base)
        if (e & 1)
            result *= base;
    return result;
}

} // namespace

std::span<const BlockCounterInfo> BlockCounters() noexcept
{
    static const Choice choice = Choose();
    return {choice.list, choice.size};
}

BlockCounts CountAndHashAt(BlockCounter kernel, std::int64_t at,
                           std::span<const std::uint8_t> bytes) noexcept
{
    BlockCounts count;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    if (n == 0)
        return count;
    std::uint64_t factor = StepPower(static_cast<std::uint64_t>(at) / kHashBlock + 1);
    // A block that the piece cuts: its bytes counted, and hashed at their
    // places with zeros around them.
    const auto part = [&](std::size_t from, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            count.crs += p[i] == '\r';
            count.lfs += p[i] == '\n';
            count.nuls += p[i] == 0;
        }
        std::uint8_t whole[kHashBlock] = {};
        std::memcpy(whole + from, p, size);
        BlockCounts padded;
        kernel(whole, 1, factor, padded);
        count.hash += padded.hash;
        p += size;
        n -= size;
    };
    if (const auto from = static_cast<std::size_t>(static_cast<std::uint64_t>(at) % kHashBlock);
        from != 0 || n < kHashBlock)
        part(from, std::min(n, kHashBlock - from));
    const std::size_t blocks = n / kHashBlock;
    kernel(p, blocks, factor, count);
    p += blocks * kHashBlock;
    n -= blocks * kHashBlock;
    if (n != 0)
        part(0, n);
    return count;
}

} // namespace modToUTF8
