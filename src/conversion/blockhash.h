#pragma once

// The count of CRs, LFs and NULs and the hash of a file's bytes at their
// places, which both passes of a conversion take of every byte they read:
// the kernels that this processor can run, and the counting of a piece of
// a file cut anywhere by one of them. All kernels give the same results.

#include <cstddef>
#include <cstdint>
#include <span>

namespace modToUTF8 {

// The hash takes the file in blocks of this many bytes, at offsets
// divisible by it.
inline constexpr std::size_t kHashBlock = 64;

struct BlockCounts {
    std::int64_t crs = 0;
    std::int64_t lfs = 0;
    std::int64_t nuls = 0;
    std::uint64_t hash = 0;
};

// One way of counting and hashing `blocks` whole blocks at `p` into
// `count`: the first block weighted by `factor`, which comes back as the
// factor of the block behind them.
using BlockCounter = void (*)(const std::uint8_t* p, std::size_t blocks, std::uint64_t& factor,
                              BlockCounts& count) noexcept;

struct BlockCounterInfo {
    const char* name;
    BlockCounter count;
};

// Every kernel that this build has and this processor can run, for tests
// and benchmarks: the plain one first, the one that CountBreaksAt takes
// last.
std::span<const BlockCounterInfo> BlockCounters() noexcept;

// The counts and the hash of the bytes `bytes` at offset `at` of a file,
// by `kernel`: pieces of a file, taken in any order and cut anywhere,
// added up give what the whole file gives.
BlockCounts CountAndHashAt(BlockCounter kernel, std::int64_t at,
                           std::span<const std::uint8_t> bytes) noexcept;

} // namespace modToUTF8
