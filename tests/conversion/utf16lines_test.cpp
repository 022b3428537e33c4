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

using testfiles::PrintTo;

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

// The first and last character of each length of form, and those around
// the surrogates, inside a run of ASCII as long as a block of code units
// taken at once: the bytes written out, so that the model is held to them
// too.
struct FormCase {
    const char* name;
    char32_t c;
    const char* hex;
};

constexpr FormCase kForms[] = {
    {"LastAscii", 0x7F, "7F"},                    // DEL
    {"FirstTwoByte", 0x80, "C2 80"},              // a C1 control
    {"LastTwoByte", 0x7FF, "DF BF"},              //
    {"FirstThreeByte", 0x800, "E0 A0 80"},        //
    {"LastBeforeSurrogates", 0xD7FF, "ED 9F BF"}, //
    {"FirstAfterSurrogates", 0xE000, "EE 80 80"}, // private use
    {"LastOfTheBmp", 0xFFFF, "EF BF BF"},         //
    {"FirstFourByte", 0x10000, "F0 90 80 80"},    // D800 DC00
    {"Emoji", 0x1F600, "F0 9F 98 80"},            // 😀, D83D DE00
    {"LastCodePoint", 0x10FFFF, "F4 8F BF BF"},   // DBFF DFFF
};

class Utf16Forms : public testing::TestWithParam<std::tuple<FormCase, bool>> {};

TEST_P(Utf16Forms, AreWrittenInTheirBytesWhereverTheBlocksAreCut)
{
    const auto& [c, bigEndian] = GetParam();
    const std::u32string text = U"x" + std::u32string(1, c.c) + std::u32string(15, U'x');
    std::string expected = std::string("78 ") + c.hex; // x
    for (int i = 0; i < 15; ++i)
        expected += " 78";
    expected += " 0D 0A";
    EXPECT_EQ(ToHex(fuzz::TextModel(text)), expected);
    for (const std::size_t cut : kCuts) {
        const Result r = Converted(fuzz::Utf16Source(text, bigEndian), cut);
        EXPECT_EQ(r.fault, Utf16Fault::None) << "cut " << cut;
        EXPECT_EQ(ToHex(r.target), expected) << "cut " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Forms,
                         testing::Combine(testing::ValuesIn(kForms), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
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
