#include "conversion/linecounter.h"

#include "platform/files/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <utility>
#include <vector>

using modToUTF8::CountLines;
using testfiles::FromHex;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

// A row's bytes: given, or made when the row runs (the large ones).
struct Bytes {
    Bytes(const char* given) : given(given) {}
    Bytes(std::string given) : given(std::move(given)) {}
    Bytes(std::string (*make)()) : make(make) {}
    std::string operator()() const { return make != nullptr ? make() : given; }
    std::string given;
    std::string (*make)() = nullptr;
};

struct CountCase {
    const char* name;
    Bytes bytes;
    std::int64_t automatic, split, chunked;
    std::int64_t lfs;      // what the chunked scan finds besides the CRs
    std::int64_t nuls = 0; // and the NUL bytes
};

class CountsLines : public testing::TestWithParam<CountCase> {
protected:
    void TearDown() override { platform::CloseAll(); }
    TempDir dir;
};

TEST_P(CountsLines, ByEachMethod)
{
    const auto p = dir / "quelle.csv";
    const std::string bytes = GetParam().bytes();
    WriteFile(p, bytes);
    EXPECT_EQ(CountLines(p, modToUTF8::CountAutomatic), GetParam().automatic);
    EXPECT_EQ(CountLines(p, modToUTF8::CountSplit), GetParam().split);
    EXPECT_EQ(CountLines(p, 7), GetParam().chunked) << "any other selector scans chunks";
    modToUTF8::LineBreaks breaks;
    EXPECT_EQ(CountLines(p, modToUTF8::CountChunked, &breaks), GetParam().chunked);
    EXPECT_EQ(breaks.crs, GetParam().chunked);
    EXPECT_EQ(breaks.lfs, GetParam().lfs);
    EXPECT_EQ(breaks.nuls, GetParam().nuls);
    EXPECT_EQ(breaks.bytes, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(platform::OpenHandleCount(), 0);
}

std::string WithCrAt(std::size_t size, std::vector<std::size_t> crs, char fill = 'x',
                     char cr = '\r')
{
    std::string s(size, fill);
    for (auto at : crs)
        s[at] = cr;
    return s;
}

// A large file read in pieces of the file services' buffer, several at
// once: CRs on both sides of every seam and at both ends, 2 + 2 * 20 of them.
constexpr std::size_t kPiece = platform::kBufferSize;
std::vector<std::size_t> AtEverySeam()
{
    std::vector<std::size_t> at{0, 20 * kPiece + 4};
    for (std::size_t k = 1; k <= 20; ++k) {
        at.push_back(k * kPiece - 1);
        at.push_back(k * kPiece);
    }
    return at;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountsLines,
    testing::Values(
        CountCase{"Empty", "", -1, -1, 0, 0},
        CountCase{"TwoCrLfLines", FromHex("61 0D 0A 62 0D 0A"), 2, 2, 2, 2}, // a CR LF b CR LF
        CountCase{"CrOnlyLineEnds", FromHex("61 0D 62 0D"), 0, 0, 2, 0},     // a CR b CR
        CountCase{"LfOnlyLineEnds", FromHex("61 0A 62 0A"), 0, 0, 0, 2},     // a LF b LF
        CountCase{"NoBreak", "abc", 0, 0, 0, 0},
        // A piece's bytes, and one byte more behind them.
        CountCase{"ExactlyAPiece", WithCrAt(kPiece, {0, kPiece - 1}), 0, 0, 2, 0},
        CountCase{"APieceAndAByte", WithCrAt(kPiece + 1, {kPiece - 1, kPiece}), 0, 0, 2, 0},
        // CR as a piece's last byte and LF as the next: one pair across two pieces.
        CountCase{"CrLfAcrossPieces", WithCrAt(kPiece + 1, {kPiece - 1}).replace(kPiece, 1, "\n"),
                  1, 1, 1, 1},
        CountCase{"HighBytesAreNoBreaks", FromHex("8D 0D 0A 90 9D FF"), 1, 1, 1, 1},
        CountCase{"NulBytes", FromHex("00 61 00 0D 00"), 0, 0, 1, 0, 3}, // NUL a NUL CR NUL
        CountCase{"LargeWithNulsAtEverySeam",
                  +[] { return WithCrAt(20 * kPiece + 5, AtEverySeam(), 'x', '\0'); }, 0, 0, 0, 0,
                  42},
        CountCase{"LargeWithCrsAtEverySeam",
                  +[] { return WithCrAt(20 * kPiece + 5, AtEverySeam()); }, 42, 0, 42, 0},
        CountCase{"LargeWithLfsAtEverySeam",
                  +[] { return WithCrAt(20 * kPiece + 5, AtEverySeam(), 'x', '\n'); }, 0, 0, 0,
                  42}),
    [](const auto& info) { return std::string(info.param.name); });

// What the count and the conversion find must agree for any same bytes,
// however they are cut into pieces and in whatever order the pieces come;
// and any edit of one byte, or two words swapped, must change the hash.
TEST(CountBreaksAt, PiecesInAnyOrderGiveTheWholeAndEveryEditShows)
{
    std::mt19937 random(11);
    std::vector<std::uint8_t> bytes(3001);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random() % 4 == 0 ? "\r\n\0"[random() % 3] : random());
    const modToUTF8::LineBreaks whole = modToUTF8::CountBreaksAt(0, bytes);
    EXPECT_EQ(whole.first[0], bytes[0]);
    EXPECT_EQ(whole.first[1], bytes[1]);

    for (int round = 0; round < 50; ++round) {
        std::vector<std::size_t> cuts{0, bytes.size()};
        for (int k = 0; k < round % 9; ++k)
            cuts.push_back(random() % bytes.size());
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
            pieces.emplace_back(cuts[k], cuts[k + 1] - cuts[k]);
        std::shuffle(pieces.begin(), pieces.end(), random);
        modToUTF8::LineBreaks sum;
        for (const auto& [at, n] : pieces)
            sum += modToUTF8::CountBreaksAt(static_cast<std::int64_t>(at),
                                            std::span(bytes).subspan(at, n));
        EXPECT_EQ(sum, whole) << "round " << round;
    }

    for (std::size_t i = 0; i < bytes.size(); ++i)
        for (const unsigned flip : {0x01u, 0x80u, 0xFFu}) {
            auto edited = bytes;
            edited[i] = static_cast<std::uint8_t>(edited[i] ^ flip);
            EXPECT_NE(modToUTF8::CountBreaksAt(0, edited).hash, whole.hash) << "byte " << i;
        }
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 4) {
        auto swapped = bytes;
        std::swap_ranges(swapped.begin() + i, swapped.begin() + i + 4, swapped.begin() + i + 4);
        if (swapped != bytes) {
            EXPECT_NE(modToUTF8::CountBreaksAt(0, swapped).hash, whole.hash) << "word " << i;
        }
    }
}

// Method 0 splits files below 1,048,576 bytes and scans larger ones; a file
// of CRs alone tells the two apart (no pairs, but every byte a CR).
struct Threshold {
    const char* name;
    std::size_t size;
    std::int64_t expected;
};

class AutomaticMethod : public testing::TestWithParam<Threshold> {
protected:
    TempDir dir;
};

TEST_P(AutomaticMethod, SwitchesToTheChunkedScanAt1MiB)
{
    const auto p = dir / "crs.txt";
    WriteFile(p, std::string(GetParam().size, '\r'));
    EXPECT_EQ(CountLines(p, modToUTF8::CountAutomatic), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AutomaticMethod,
                         testing::Values(Threshold{"Below", 1048575, 0},
                                         Threshold{"AtThreshold", 1048576, 1048576}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CountLines, ClosesEveryOpenFileOfTheProgram)
{
    TempDir dir;
    WriteFile(dir / "a.csv", "a\r\n");
    WriteFile(dir / "b.csv", "b");
    platform::OpenTextInput(dir / "b.csv", 1);
    platform::OpenReplacement(dir / "c.csv", 2, 1);
    EXPECT_EQ(CountLines(dir / "a.csv", modToUTF8::CountChunked), 1);
    EXPECT_EQ(platform::OpenHandleCount(), 0);
}

TEST(CountLines, PassesAFailureOnAndClosesItsOwnFile)
{
    TempDir dir;
    try {
        CountLines(dir / "fehlt.csv", modToUTF8::CountChunked);
        FAIL() << "no failure";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.Number(), platform::errFileNotFound);
    }
    EXPECT_EQ(platform::OpenHandleCount(), 0);
}

} // namespace
