#include "conversion/utf8check.h"

#include "conversion/sizes.h"
#include "platform/files/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using modToUTF8::LooksLikeUTF8;
using testfiles::FromHex;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

struct VerdictCase {
    const char* name;
    std::string bytes;
    bool utf8;
};

class Verdict : public testing::TestWithParam<VerdictCase> {
protected:
    void TearDown() override { EXPECT_EQ(platform::OpenHandleCount(), 0); }
    TempDir dir;
};

TEST_P(Verdict, OfTheSource)
{
    const auto p = dir / "quelle.csv";
    WriteFile(p, GetParam().bytes);
    EXPECT_EQ(LooksLikeUTF8(p), GetParam().utf8);
}

// `n` ASCII bytes of CSV-like text, so that what follows lands at offset n.
std::string Ascii(std::size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "100472;Frau;Mueller;Hauptstrasse 12;80331;Muenchen\r\n";
    s.resize(n);
    return s;
}

// The file is read in blocks; these offsets put a sequence across the
// boundaries of a page and of the check's block.
constexpr std::size_t k4K = 4096, kBlock = modToUTF8::kUtf8Block;

INSTANTIATE_TEST_SUITE_P(
    Table, Verdict,
    testing::Values(
        VerdictCase{"Empty", "", false},
        // EF BB BF is the byte-order mark; then Müller, then a CR LF.
        VerdictCase{"BomOnly", FromHex("EF BB BF"), true},
        VerdictCase{"BomThenUtf8Text", FromHex("EF BB BF 4D C3 BC 6C 6C 65 72"), true},
        VerdictCase{"BomThenAscii", FromHex("EF BB BF 61 0D 0A"), true},
        VerdictCase{"BomCutOff", FromHex("EF BB"), false},
        // Müller;Köln CR LF
        VerdictCase{"Utf8Umlauts", FromHex("4D C3 BC 6C 6C 65 72 3B 4B C3 B6 6C 6E 0D 0A"), true},
        VerdictCase{"AnsiUmlauts", FromHex("4D FC 6C 6C 65 72 3B 4B F6 6C 6E 0D 0A"), false},
        VerdictCase{"AnsiEuroAndQuotes", FromHex("80 20 84 61 93"), false}, // € „a“
        VerdictCase{"PureAscii", "Kunde;Ort\r\nMueller;Koeln\r\n", false},
        // The whole range of lengths and the edges of the table: U+0080,
        // U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000, U+10FFFF.
        VerdictCase{"EdgesOfTheTable",
                    FromHex("C2 80 DF BF E0 A0 80 ED 9F BF EE 80 80 EF BF BF F0 90 80 80 F4 8F "
                            "BF BF"),
                    true},
        VerdictCase{"FourByteEmoji", FromHex("61 F0 9F 98 80"), true},
        // ANSI whose first high bytes read as UTF-8 (Ã¤ is C3 A4, ä); its ü
        // (FC) comes only after the first blocks.
        VerdictCase{"AnsiLookalikeEarlyUmlautLate",
                    FromHex("C3 A4 20") + Ascii(3 * kBlock) + FromHex("4D FC 6C 6C 65 72"), false},
        // Its ü first, the lookalike Ã¤ late in the file.
        VerdictCase{"AnsiUmlautEarlyLookalikeLate",
                    FromHex("4D FC 6C 6C 65 72") + Ascii(3 * kBlock) + FromHex("C3 A4"), false},
        // Nothing but a well-formed sequence far behind plain ASCII counts,
        // so the whole file is read.
        VerdictCase{"OnlySequenceLate", Ascii(5 * kBlock + 7) + FromHex("C3 BC"), true},
        VerdictCase{"SequenceAcross4K", Ascii(k4K - 1) + FromHex("E2 82 AC"), true}, // €
        VerdictCase{"SequenceAcrossABlock", Ascii(kBlock - 2) + FromHex("F0 9F 98 80"), true}, // 😀
        VerdictCase{"SequenceCutAtTheEnd", FromHex("4D C3 BC 6C 6C 65 72 C3"), false},
        VerdictCase{"ThreeByteCutAtTheEnd", FromHex("C3 BC 20 E2 82"), false},
        VerdictCase{"CutAtTheEndOfAFullBlock", FromHex("C3 BC") + Ascii(kBlock - 3) + FromHex("E2"),
                    false},
        VerdictCase{"CutBeforeMoreText", FromHex("C3 BC 20 E2 82 20"), false},
        VerdictCase{"LoneContinuationByte", FromHex("C3 BC 20 BC"), false},
        VerdictCase{"OverlongTwoBytes", FromHex("C3 BC C0 AF"), false}, // / as C0 AF
        VerdictCase{"OverlongC1", FromHex("C3 BC C1 BF"), false},
        VerdictCase{"OverlongThreeBytes", FromHex("C3 BC E0 9F BF"), false},   // U+07FF in 3
        VerdictCase{"OverlongFourBytes", FromHex("C3 BC F0 8F BF BF"), false}, // U+FFFF in 4
        VerdictCase{"SurrogateHigh", FromHex("C3 BC ED A0 80"), false},        // U+D800
        VerdictCase{"SurrogateLow", FromHex("C3 BC ED BF BF"), false},         // U+DFFF
        VerdictCase{"AboveU10FFFF", FromHex("C3 BC F4 90 80 80"), false},
        VerdictCase{"LeadF5", FromHex("C3 BC F5 80 80 80"), false},
        VerdictCase{"ByteFF", FromHex("C3 BC FF"), false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    int number;
};

class UnreadableSource : public testing::TestWithParam<FailureCase> {
protected:
    TempDir dir;
};

TEST_P(UnreadableSource, ThrowsItsNumberAndLeavesOtherFilesOpen)
{
    WriteFile(dir / "offen.csv", "x");
    const platform::Handle other = platform::NextFreeHandle();
    platform::OpenBinaryRead(dir / "offen.csv", other);
    fs::create_directory(dir / "ordner.csv");

    try {
        LooksLikeUTF8(dir / GetParam().name);
        ADD_FAILURE() << "no failure";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.Number(), GetParam().number);
        EXPECT_FALSE(e.Description().empty());
    }
    EXPECT_EQ(platform::OpenHandleCount(), 1);
    platform::Close(other);
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableSource,
                         testing::Values(FailureCase{"fehlt.csv", platform::errFileNotFound},
                                         FailureCase{"ordner.csv", platform::errPathFileAccess}),
                         [](const auto& info) { return testfiles::RowName(info.param.name); });

TEST(Utf8Check, LeavesOtherFilesOpen)
{
    TempDir dir;
    WriteFile(dir / "offen.csv", "x");
    WriteFile(dir / "quelle.csv", FromHex("4D C3 BC 6C 6C 65 72")); // Müller
    const platform::Handle other = platform::NextFreeHandle();
    platform::OpenBinaryRead(dir / "offen.csv", other);
    EXPECT_TRUE(LooksLikeUTF8(dir / "quelle.csv"));
    EXPECT_EQ(platform::OpenHandleCount(), 1);
    EXPECT_FALSE(platform::ReadBytesView(other, 1).empty());
    platform::Close(other);
}

} // namespace
