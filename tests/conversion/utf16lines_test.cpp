// UTF-16 lines encoded a block at a time give the model's conversion of the
// text, wherever the blocks are cut (inside a code unit, between a CR and
// its LF, inside a surrogate pair), and a fault is found at its byte.

#include "conversion/utf16lines.h"

#include "model.h"
#include "testfiles.h"
#include "utf16texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using modToUTF8::TextForm;
using modToUTF8::Utf16Fault;
using modToUTF8::Utf16State;
using testfiles::ToHex;

namespace {

struct Result {
    std::string target;
    Utf16Fault fault = Utf16Fault::None;
    std::int64_t faultAt = 0;
};

// The source converted in blocks of `cut` bytes (0: one block).
Result Converted(const std::string& source, std::size_t cut)
{
    const std::size_t step = cut == 0 ? std::max<std::size_t>(source.size(), 1) : cut;
    const auto* in = reinterpret_cast<const std::uint8_t*>(source.data());
    Utf16State state(modToUTF8::FormOf(in[0], in[1]));
    Result r;
    for (std::size_t from = 0; from < source.size(); from += step) {
        const std::size_t n = std::min(step, source.size() - from);
        std::vector<std::uint8_t> room(modToUTF8::Utf16LinesRoom(n));
        std::uint8_t* const end = modToUTF8::EncodeUtf16Lines(state, in + from, n, room.data());
        r.target.append(reinterpret_cast<const char*>(room.data()),
                        static_cast<std::size_t>(end - room.data()));
    }
    std::uint8_t tail[2];
    const std::uint8_t* const end = modToUTF8::FinishUtf16Lines(state, tail);
    r.target.append(reinterpret_cast<const char*>(tail), static_cast<std::size_t>(end - tail));
    r.fault = state.fault;
    r.faultAt = state.faultAt;
    return r;
}

constexpr std::size_t kCuts[] = {0, 1, 2, 3, 4, 5, 7, 16, 17, 18, 33};

class Utf16Lines : public testing::TestWithParam<std::tuple<utf16texts::TextCase, bool>> {};

TEST_P(Utf16Lines, GiveTheModelsTargetWhereverTheBlocksAreCut)
{
    const auto& [c, bigEndian] = GetParam();
    const std::string source = fuzz::Utf16Source(c.text, bigEndian);
    const std::string expected = fuzz::TextModel(c.text);
    for (const std::size_t cut : kCuts) {
        const Result r = Converted(source, cut);
        EXPECT_EQ(r.fault, Utf16Fault::None) << "cut " << cut;
        EXPECT_EQ(ToHex(r.target), ToHex(expected)) << "cut " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Lines,
                         testing::Combine(testing::ValuesIn(utf16texts::Texts()), testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_BigEndian" : "_LittleEndian");
                         });

class Utf16Faults : public testing::TestWithParam<std::tuple<utf16texts::FaultCase, bool>> {};

TEST_P(Utf16Faults, AreFoundAtTheirByteWhereverTheBlocksAreCut)
{
    const auto& [c, bigEndian] = GetParam();
    const std::string source = bigEndian ? utf16texts::Swapped(c.bytes) : c.bytes;
    for (const std::size_t cut : kCuts) {
        const Result r = Converted(source, cut);
        EXPECT_EQ(r.fault, c.oddLength ? Utf16Fault::OddLength : Utf16Fault::LoneSurrogate)
            << "cut " << cut;
        EXPECT_EQ(r.faultAt, c.offset) << "cut " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Faults,
                         testing::Combine(testing::ValuesIn(utf16texts::Faults()), testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_BigEndian" : "_LittleEndian");
                         });

TEST(TextForm, IsToldByTheFirstTwoBytes)
{
    EXPECT_EQ(modToUTF8::FormOf(0xFF, 0xFE), TextForm::Utf16Le);
    EXPECT_EQ(modToUTF8::FormOf(0xFE, 0xFF), TextForm::Utf16Be);
    EXPECT_EQ(modToUTF8::FormOf(0xFF, 0xFF), TextForm::Ansi); // ÿÿ
    EXPECT_EQ(modToUTF8::FormOf(0xEF, 0xBB), TextForm::Ansi); // a UTF-8 mark is asked about
}

} // namespace
