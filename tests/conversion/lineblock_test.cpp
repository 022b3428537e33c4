// Lines encoded a block at a time give the bytes that one encoder call per
// line gives, wherever the blocks are cut.

#include "conversion/lineblock.h"

#include "conversion/lineencoder.h"
#include "testfiles.h"

#include <gtest/gtest.h>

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
        std::uint8_t* const end = modToUTF8::EncodeLines(state, in + from, n, room.data());
        at = std::copy(room.data(), end, at);
    }
    if (lines)
        *lines = modToUTF8::LinesSeen(state);
    at = modToUTF8::FinishLines(state, at);
    return {reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(at - out.data())};
}

// Line by line: up to each CR (a LF right behind it consumed), every
// non-empty line with CR LF appended through the line encoder.
std::string LineByLine(const std::string& source, std::int64_t* lines)
{
    std::string out;
    *lines = 0;
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t cr = source.find('\r', at);
        const std::size_t stop = cr == std::string::npos ? source.size() : cr;
        std::string line = source.substr(at, stop - at);
        ++*lines;
        at = stop + 1;
        if (cr != std::string::npos && at < source.size() && source[at] == '\n')
            ++at;
        if (line.empty())
            continue;
        line += "\r\n";
        modToUTF8::ByteArray bytes;
        modToUTF8::StringToUTF8(modToUTF8::AnsiText{line}, bytes);
        out.append(bytes.begin(), bytes.end());
    }
    return out;
}

struct LinesCase {
    const char* name;
    std::string source;
    const char* hex; // the target
};

class EncodesLines : public testing::TestWithParam<LinesCase> {};

TEST_P(EncodesLines, AsOneEncoderCallPerLine)
{
    const LinesCase& c = GetParam();
    std::int64_t expectedLines = 0;
    EXPECT_EQ(ToHex(LineByLine(c.source, &expectedLines)), c.hex);
    // In one block and cut at every place, into blocks of 1, 2, 3... bytes.
    for (std::size_t cut = 0; cut <= c.source.size() + 1; ++cut) {
        std::int64_t lines = -1;
        EXPECT_EQ(ToHex(Converted(c.source, cut, &lines)), c.hex) << "blocks of " << cut;
        EXPECT_EQ(lines, expectedLines) << "blocks of " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EncodesLines,
    testing::Values(
        LinesCase{"Empty", "", ""}, LinesCase{"OnlyLineBreaks", "\r\n\r\r\n\r", ""},
        // M u-umlaut ller;K o-umlaut ln CR LF, an empty line, Ende
        LinesCase{"Example", "M\xFCller;K\xF6ln\r\n\r\nEnde",
                  "4D C3 BC 6C 6C 65 72 3B 4B C3 B6 6C 6E 0D 0A 45 6E 64 65 0D 0A"},
        LinesCase{"LastLineWithoutBreak", "a\r\nb", "61 0D 0A 62 0D 0A"},
        LinesCase{"EndsInCrLf", "a\r\n", "61 0D 0A"},
        LinesCase{"BlankLineIsKept", "  \r\n", "20 20 0D 0A"},
        LinesCase{"LfOnlyIsOneLine", "a\nb\n", "61 0A 62 0A 0D 0A"},
        LinesCase{"CrOnly", "a\rb", "61 0D 0A 62 0D 0A"},
        LinesCase{"CrCrLf", "a\r\r\nb", "61 0D 0A 62 0D 0A"},
        LinesCase{"LfAfterCrLfIsACharacter", "a\r\n\nb", "61 0D 0A 0A 62 0D 0A"},
        LinesCase{"LfCr", "\n\r\n", "0A 0D 0A"},
        // euro sign (80) and y-diaeresis (FF) of Windows-1252
        LinesCase{"HighBytes", "\x80\xFF\r", "E2 82 AC C3 BF 0D 0A"},
        // more than a vector's width of whole lines, with an empty line
        // and a lone CR among them
        LinesCase{"ManyShortLines", "ab\r\ncd\r\nef\r\ngh\r\n\r\nij\rkl\r\nmn\r\nop\r\nqr",
                  "61 62 0D 0A 63 64 0D 0A 65 66 0D 0A 67 68 0D 0A 69 6A 0D 0A 6B 6C 0D 0A 6D "
                  "6E 0D 0A 6F 70 0D 0A 71 72 0D 0A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines of every length around a vector's width, so that the line breaks
// fall on every lane.
TEST(EncodesLinesAtEveryLane, AsOneEncoderCallPerLine)
{
    std::string source;
    for (int length = 0; length < 40; ++length) {
        source += std::string(static_cast<std::size_t>(length), length % 3 ? 'x' : '\xE4');
        source += length % 5 == 0 ? "\r" : length % 7 == 0 ? "\r\n\r\n" : "\r\n";
    }
    std::int64_t lines = 0;
    const std::string expected = LineByLine(source, &lines);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{17}, std::size_t{33}}) {
        std::int64_t got = 0;
        EXPECT_EQ(Converted(source, cut, &got), expected) << "blocks of " << cut;
        EXPECT_EQ(got, lines);
    }
}

} // namespace
