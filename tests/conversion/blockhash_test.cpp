#include "conversion/blockhash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using modToUTF8::BlockCounter;
using modToUTF8::BlockCounts;
using modToUTF8::CountAndHashAt;
using modToUTF8::kHashBlock;

namespace {

struct CounterRow {
    const char* name;
    BlockCounter count;
};

void PrintTo(const CounterRow& row, std::ostream* os)
{
    *os << row.name;
}

std::vector<CounterRow> CounterRows()
{
    std::vector<CounterRow> rows;
    for (const auto& c : modToUTF8::BlockCounters())
        rows.push_back({c.name, c.count});
    return rows;
}

// Counts `bytes` at file offset `at` with `kernel`, placed `shift` bytes
// into a buffer of exactly the size needed, so that a read past the piece
// is caught by the sanitizers.
BlockCounts CountAt(BlockCounter kernel, std::uint64_t at, const std::vector<std::uint8_t>& bytes,
                    std::size_t from, std::size_t n, std::size_t shift)
{
    std::vector<std::uint8_t> buffer(shift + n);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), n,
                buffer.begin() + static_cast<std::ptrdiff_t>(shift));
    return CountAndHashAt(kernel, static_cast<std::int64_t>(at), {buffer.data() + shift, n});
}

void ExpectSame(const BlockCounts& found, const BlockCounts& expected, const std::string& where)
{
    EXPECT_EQ(found.crs, expected.crs) << where;
    EXPECT_EQ(found.lfs, expected.lfs) << where;
    EXPECT_EQ(found.nuls, expected.nuls) << where;
    EXPECT_EQ(found.hash, expected.hash) << where;
}

class BlockCounters : public testing::TestWithParam<CounterRow> {};

// Random bytes, a quarter of them CR, LF or NUL, as pieces that start at
// every place of a block in the file and at every place of a vector in
// memory, with every length around the ends of a block and of a vector:
// the counts and the hash of the plain kernel, also far into a large file.
TEST_P(BlockCounters, GiveThePlainResultsForPiecesCutAtEveryAlignment)
{
    const BlockCounter kernel = GetParam().count;
    const BlockCounter plain = modToUTF8::BlockCounters().front().count;
    std::mt19937 random(26);
    std::vector<std::uint8_t> bytes(8 * kHashBlock);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random() % 4 == 0 ? "\r\n\0"[random() % 3] : random());
    const std::size_t lengths[] = {0,
                                   1,
                                   2,
                                   kHashBlock / 2 - 1,
                                   kHashBlock / 2,
                                   kHashBlock / 2 + 1,
                                   kHashBlock - 1,
                                   kHashBlock,
                                   kHashBlock + 1,
                                   2 * kHashBlock - 1,
                                   2 * kHashBlock + kHashBlock / 2,
                                   5 * kHashBlock + 3};
    for (const std::uint64_t base : {std::uint64_t{0}, (std::uint64_t{1} << 40) + 5 * kHashBlock})
        for (std::size_t at = 0; at < 2 * kHashBlock; ++at)
            for (std::size_t shift = 0; shift < kHashBlock; ++shift)
                for (const std::size_t n : lengths) {
                    const std::size_t from = (at + 7 * shift) % (bytes.size() - n + 1);
                    const BlockCounts found = CountAt(kernel, base + at, bytes, from, n, shift);
                    const BlockCounts expected = CountAt(plain, base + at, bytes, from, n, 0);
                    ExpectSame(found, expected,
                               "at " + std::to_string(base + at) + ", " + std::to_string(n) +
                                   " bytes from " + std::to_string(from) + ", shifted by " +
                                   std::to_string(shift));
                    if (testing::Test::HasFailure())
                        return;
                }
}

// Pieces of nothing but CRs, LFs or NULs, longer than any kernel's byte
// lanes hold before they are summed: every byte counted, hashed as the
// plain kernel does.
TEST_P(BlockCounters, CountEveryByteOfLongRunsOfOneKind)
{
    const BlockCounter kernel = GetParam().count;
    const BlockCounter plain = modToUTF8::BlockCounters().front().count;
    for (const std::uint8_t b : {std::uint8_t{'\r'}, std::uint8_t{'\n'}, std::uint8_t{0}})
        for (const std::size_t n :
             {255 * kHashBlock, 256 * kHashBlock + 5, 1000 * kHashBlock + 37}) {
            const std::vector<std::uint8_t> bytes(n, b);
            for (const std::size_t at : {std::size_t{0}, std::size_t{3}}) {
                const BlockCounts found = CountAt(kernel, at, bytes, 0, n, 1);
                const auto all = static_cast<std::int64_t>(n);
                EXPECT_EQ(found.crs, b == '\r' ? all : 0) << n << " bytes " << int{b};
                EXPECT_EQ(found.lfs, b == '\n' ? all : 0) << n << " bytes " << int{b};
                EXPECT_EQ(found.nuls, b == 0 ? all : 0) << n << " bytes " << int{b};
                EXPECT_EQ(found.hash, CountAt(plain, at, bytes, 0, n, 0).hash)
                    << n << " bytes " << int{b};
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Available, BlockCounters, testing::ValuesIn(CounterRows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
