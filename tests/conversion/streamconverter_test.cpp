// The one-pass conversion of a stream: the same bytes as the file
// conversion, however the input comes in pieces.

#include "conversion/streamconverter.h"

#include "linerules.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

using testfiles::ToHex;

// Converts `source`, handed over in reads of at most `piece` bytes.
std::string Converted(const std::string& source, std::size_t piece)
{
    // Captured by reference, so the position carries over from one read to the next.
    std::size_t at = 0;
    std::string out;
    modToUTF8::ConvertStream(
        [&](std::span<char> into) {
            // The smallest of the piece, the room offered and what is left: 5 bytes in pieces of 2
            // come as 2, 2, 1, and then 0, which tells the converter that the input has ended.
            const std::size_t n = std::min({piece, into.size(), source.size() - at});
            std::copy_n(source.data() + at, n, into.data());
            at += n;
            return n;
        },
        [&](std::span<const std::uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); });
    return out;
}

class StreamContent : public testing::TestWithParam<linerules::LineRule> {};

TEST_P(StreamContent, GivesTheFileConversionsBytesInPiecesOfAnySize)
{
    const auto t = GetParam().Make();
    // Reads of 1 byte part every CR from its LF; 2, 3 and 4095 move the cuts to other places; with
    // 1 << 20 a shorter source is cut only by the room the converter offers.
    for (const std::size_t piece : {1u, 2u, 3u, 4095u, 1u << 20})
        EXPECT_TRUE(Converted(t.source, piece) == t.target)
            << "in reads of " << piece
            << " bytes: " << ToHex(Converted(t.source, piece).substr(0, 100));
}

INSTANTIATE_TEST_SUITE_P(Table, StreamContent, testing::ValuesIn(linerules::LineRules()),
                         [](const auto& info) { return info.param.name; });

TEST(StreamConverter, PassesOnAFailingReadAfterWhatWasWritten)
{
    std::string out;
    int reads = 0;
    EXPECT_THROW(modToUTF8::ConvertStream(
                     [&](std::span<char> into) -> std::size_t {
                         // Compares the count before the increment: the first read delivers, the
                         // second throws.
                         if (reads++ > 0)
                             throw std::runtime_error("read failed");
                         into[0] = 'a';
                         // The read ends on a CR, when it is still open whether an LF follows.
                         into[1] = '\r';
                         return 2;
                     },
                     [&](std::span<const std::uint8_t> b) { out.append(b.begin(), b.end()); }),
                 std::runtime_error);
    // The lone CR has become a full CR LF, though no later read succeeded.
    EXPECT_EQ(out, "a\r\n");
}

} // namespace
