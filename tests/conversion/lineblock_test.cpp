// Lines encoded a block at a time follow the line rules wherever the blocks
// are cut.

#include "conversion/lineblock.h"

#include "conversion/sizes.h"
#include "linerules.h"
#include "model.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using modToUTF8::LineState;
using testfiles::ToHex;

namespace {

using testfiles::PrintTo;

// The source converted in blocks of `cut` bytes (0: one block).
std::string Converted(const std::string& source, std::size_t cut, std::int64_t* lines = nullptr)
{
    const std::size_t step = cut == 0 ? std::max<std::size_t>(source.size(), 1) : cut;
    std::vector<std::uint8_t> out(modToUTF8::LinesRoom(source.size()) + 64);
    std::uint8_t* at = out.data();
    LineState state;
    const auto* in = reinterpret_cast<const std::uint8_t*>(source.data());
    for (std::size_t from = 0; from < source.size(); from += step) {
        std::vector<std::uint8_t> room(modToUTF8::LinesRoom(step));
        const std::size_t n = std::min(step, source.size() - from);
        std::uint8_t* const end = modToUTF8::StringToUTF8(state, in + from, n, room.data());
        at = std::copy(room.data(), end, at);
    }
    if (lines)
        *lines = modToUTF8::LinesSeen(state);
    at = modToUTF8::FinishLines(state, at);
    return {reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(at - out.data())};
}

// The lines a line reader finds: one per CR, and one more for characters
// behind the last CR (but for the LF of its CR LF).
std::int64_t LinesOf(const std::string& source)
{
    const auto crs = static_cast<std::int64_t>(std::count(source.begin(), source.end(), '\r'));
    std::size_t rest = source.rfind('\r');
    rest = rest == std::string::npos ? 0 : rest + 1;
    if (rest != 0 && rest < source.size() && source[rest] == '\n')
        ++rest;
    return crs + (rest < source.size() ? 1 : 0);
}

class LineRules : public testing::TestWithParam<linerules::LineRule> {};

// The table itself, against the model of the conversion written apart from
// the code.
TEST_P(LineRules, AgreeWithTheModel)
{
    const auto t = GetParam().Make();
    const auto* in = reinterpret_cast<const std::uint8_t*>(t.source.data());
    EXPECT_TRUE(fuzz::Model(in, t.source.size()) == t.target);
}

// In one block and cut at every place of a small source, into blocks of 1,
// 2, 3... bytes; a large one in the converter's blocks.
TEST_P(LineRules, HoldForTheBlocksWhereverTheyAreCut)
{
    const auto t = GetParam().Make();
    const std::int64_t expectedLines = LinesOf(t.source);
    std::vector<std::size_t> cuts{0, modToUTF8::kLineBlock};
    if (t.source.size() <= 300)
        for (std::size_t cut = 1; cut <= t.source.size() + 1; ++cut)
            cuts.push_back(cut);
    for (const std::size_t cut : cuts) {
        std::int64_t lines = -1;
        const std::string got = Converted(t.source, cut, &lines);
        EXPECT_TRUE(got == t.target) << "blocks of " << cut << ": " << ToHex(got.substr(0, 100));
        EXPECT_EQ(lines, expectedLines) << "blocks of " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineRules, testing::ValuesIn(linerules::LineRules()),
                         [](const auto& info) { return info.param.name; });

} // namespace
