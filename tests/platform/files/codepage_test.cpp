#include "platform/files/codepage.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using testfiles::PrintTo;

struct Byte {
    const char* name;
    unsigned byte;
    char16_t character;
};

class Windows1252Byte : public testing::TestWithParam<Byte> {};

TEST_P(Windows1252Byte, DecodesToItsCharacter)
{
    EXPECT_EQ(platform::Windows1252()[GetParam().byte], GetParam().character);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Windows1252Byte,
    testing::Values(Byte{"Nul", 0x00, 0x0000}, Byte{"LetterA", 0x41, u'A'}, // A
                    Byte{"Cr", 0x0D, u'\r'}, Byte{"Lf", 0x0A, u'\n'},       //
                    Byte{"Euro", 0x80, 0x20AC},                             // €
                    Byte{"Undefined81", 0x81, 0x0081}, Byte{"Undefined8D", 0x8D, 0x008D},
                    Byte{"Undefined8F", 0x8F, 0x008F}, Byte{"Undefined90", 0x90, 0x0090},
                    Byte{"Undefined9D", 0x9D, 0x009D},                                //
                    Byte{"LowQuote", 0x84, 0x201E},                                   // „
                    Byte{"SCaron", 0x8A, 0x0160},                                     // Š
                    Byte{"EnDash", 0x96, 0x2013},                                     // –
                    Byte{"YDiaeresis9F", 0x9F, 0x0178},                               // Ÿ
                    Byte{"NoBreakSpace", 0xA0, 0x00A0}, Byte{"SharpS", 0xDF, 0x00DF}, // ß
                    Byte{"UUmlaut", 0xFC, 0x00FC},                                    // ü
                    Byte{"YDiaeresisFF", 0xFF, 0x00FF}),                              // ÿ
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiCodePage, OnlyByte13IsCrAndOnlyByte10IsLf)
{
    // The line counter counts raw bytes 13 and relies on this.
    const auto& cp = platform::AnsiCodePage();
    for (unsigned b = 0; b < 256; ++b) {
        EXPECT_EQ(cp[b] == u'\r', b == 13) << b;
        EXPECT_EQ(cp[b] == u'\n', b == 10) << b;
    }
}

#ifdef _WIN32
// The system's ANSI code page decodes, when it is a single-byte one. Wine
// takes it from the locale, and CTest runs this under several.
TEST(AnsiCodePage, IsTheSystemsWhenSingleByte)
{
    const auto& cp = platform::AnsiCodePage();
    switch (GetACP()) {
    case 1252: // Western Europe: the table the program brings must agree
        EXPECT_EQ(cp, platform::Windows1252());
        break;
    case 1251:                       // Cyrillic
        EXPECT_EQ(cp[0xC0], 0x0410); // А
        EXPECT_EQ(cp[0xFF], 0x044F); // я
        EXPECT_EQ(cp[0x88], 0x20AC); // €
        EXPECT_EQ(cp[0x41], u'A');
        break;
    case 1253:                       // Greek
        EXPECT_EQ(cp[0xC1], 0x0391); // Α
        EXPECT_EQ(cp[0xD9], 0x03A9); // Ω
        EXPECT_EQ(cp[0x80], 0x20AC); // €
        break;
    case 932: // Japanese, a multi-byte code page: Windows-1252 instead
        EXPECT_EQ(cp, platform::Windows1252());
        break;
    default:
        GTEST_SKIP() << "no check for code page " << GetACP();
    }
}
#endif

TEST(DecodeAnsi, MatchesTheTableForEveryLengthAndMix)
{
    // Lengths around the 16-byte blocks, high bytes at every position.
    const auto& cp = platform::AnsiCodePage();
    for (std::size_t n = 0; n <= 48; ++n) {
        for (std::size_t highAt = 0; highAt <= n; ++highAt) {
            std::vector<std::uint8_t> in(n);
            for (std::size_t i = 0; i < n; ++i)
                in[i] = static_cast<std::uint8_t>(i == highAt ? 0x80 + i : 'a' + i % 26);
            if (n > 3)
                in[n - 1] = 0xFC; // ü in the tail
            std::vector<char16_t> out(n + 1, u'#');
            platform::DecodeAnsi(in.data(), n, out.data());
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i], cp[in[i]]) << "n=" << n << " i=" << i;
            ASSERT_EQ(out[n], u'#') << "wrote past the end, n=" << n;
        }
    }
}

} // namespace
