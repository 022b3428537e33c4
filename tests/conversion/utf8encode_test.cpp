#include "conversion/utf8encode.h"

#include "model.h"
#include "platform/files/codepage.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

using modToUTF8::EncodeRoom;
using testfiles::ToHex;

namespace {

using testfiles::PrintTo;

// Encodes `bytes` with `encode`, placed `inAt` and `outAt` bytes into
// buffers of exactly the size needed, so that a read past the text or a
// write past the room is caught by the sanitizers.
std::string Encode(modToUTF8::AnsiEncoder encode, std::string_view bytes, std::size_t inAt = 0,
                   std::size_t outAt = 0)
{
    std::vector<std::uint8_t> in(inAt + bytes.size());
    std::copy(bytes.begin(), bytes.end(), in.begin() + static_cast<std::ptrdiff_t>(inAt));
    std::vector<std::uint8_t> out(outAt + EncodeRoom(bytes.size()));
    std::uint8_t* const start = out.data() + outAt;
    const std::uint8_t* const end = encode(in.data() + inAt, bytes.size(), start);
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start)};
}

// The UTF-8 form of each byte's character in the ANSI code page, by the
// tests' own model of the forms.
std::string Expected(std::string_view bytes)
{
    const auto& cp = platform::AnsiCodePage();
    std::string utf8;
    for (const unsigned char b : bytes) {
        char form[4];
        utf8.append(form, fuzz::Utf8Form(cp[b], form));
    }
    return utf8;
}

struct EncoderRow {
    const char* name;
    modToUTF8::AnsiEncoder encode;
};

std::vector<EncoderRow> EncoderRows()
{
    std::vector<EncoderRow> rows;
    for (const auto& e : modToUTF8::AnsiEncoders())
        rows.push_back({e.name, e.encode});
    return rows;
}

class AnsiEncoders : public testing::TestWithParam<EncoderRow> {};

TEST_P(AnsiEncoders, GiveEachBytesCharacterInEveryLengthAndPosition)
{
    const auto encode = GetParam().encode;
    for (unsigned b = 0; b < 256; ++b) {
        for (std::size_t n = 1; n <= 70; ++n) {
            for (const std::size_t at : {std::size_t{0}, std::size_t{1}, n / 2, n - 2, n - 1}) {
                if (at >= n)
                    continue;
                std::string bytes(n, 'k');
                bytes[at] = static_cast<char>(b);
                const std::size_t align = (b + n) % 32;
                ASSERT_EQ(ToHex(Encode(encode, bytes, align, 31 - align)), ToHex(Expected(bytes)))
                    << "byte " << b << " n=" << n << " at=" << at;
            }
        }
    }
}

TEST_P(AnsiEncoders, GiveThePlainBytesForRandomMixesAndAlignments)
{
    // Mixes as they come in files: ASCII with a high byte now and then (runs
    // longer than 64 and 128 among them), mostly ASCII with a few high
    // bytes, much of A0-FF, much of 80-9F, and any byte; a text may change
    // from one mix to another anywhere.
    const std::string pools[] = {
        std::string(150, 'a') + "\xE4\x80\x84\xFC",
        std::string(40, 'a') + ";0 \xE4\xF6\xFC\xDF\x80\x84\x93",
        "ab \xC4\xD6\xDC\xE9\xA0\xBF\xC0\xFF",
        "a\x80\x81\x8D\x8F\x90\x9D\x9F\x85\x96\xA0",
    };
    const std::size_t kinds = std::size(pools) + 1; // the last: any byte
    const auto plain = modToUTF8::AnsiEncoders().front().encode;
    std::minstd_rand rng(12345);
    for (int round = 0; round < 6000; ++round) {
        const std::size_t n = rng() % 2 ? rng() % 200 : rng() % 700;
        const std::size_t change = rng() % (n + 1);
        const std::size_t before = rng() % kinds, after = rng() % kinds;
        std::string bytes(n, '\0');
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t pool = i < change ? before : after;
            bytes[i] = pool == std::size(pools) ? static_cast<char>(rng())
                                                : pools[pool][rng() % pools[pool].size()];
        }
        const std::size_t inAt = rng() % 64, outAt = rng() % 64;
        ASSERT_EQ(ToHex(Encode(GetParam().encode, bytes, inAt, outAt)), ToHex(Encode(plain, bytes)))
            << "round " << round << " n=" << n << " change at " << change;
    }
}

TEST_P(AnsiEncoders, GiveOneOrTwoHighBytesInEveryPairOfPlaces)
{
    // Text with a high byte every few words: two- and three-byte forms, and
    // the two-byte form of a byte in 80-9F (83, f with hook), in every pair
    // of places of whole blocks and of tails.
    const std::pair<char, char> pairs[] = {
        {'\xE4', '\xFC'}, {'\x80', '\xE4'}, {'\xFC', '\x84'}, {'\x83', '\x93'}, {'k', '\x80'}};
    for (const std::size_t n :
         {std::size_t{20}, std::size_t{32}, std::size_t{45}, std::size_t{64}}) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                for (const auto& [a, b] : pairs) {
                    std::string bytes(n, 'k');
                    bytes[i] = a;
                    bytes[j] = b;
                    ASSERT_EQ(ToHex(Encode(GetParam().encode, bytes, (i + j) % 32)),
                              ToHex(Expected(bytes)))
                        << "n=" << n << " at " << i << " and " << j;
                }
            }
        }
    }
}

TEST_P(AnsiEncoders, GiveEveryByteInEveryPlaceOfABlock)
{
    std::string all;
    for (unsigned b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string expected = Expected(all + all);
    for (std::size_t start = 0; start < 256; ++start) {
        const std::string rotated = (all + all).substr(start, 256);
        ASSERT_EQ(Encode(GetParam().encode, rotated, start % 16), Expected(rotated))
            << "from byte " << start;
    }
    EXPECT_EQ(Encode(GetParam().encode, all + all), expected);
    EXPECT_EQ(Encode(GetParam().encode, ""), "");
}

INSTANTIATE_TEST_SUITE_P(Available, AnsiEncoders, testing::ValuesIn(EncoderRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Windows-1252 as the ANSI code page (every system but a Windows one set
// otherwise): the three lengths of its forms.
TEST(EncodesWindows1252, InOneTwoAndThreeBytes)
{
    if (platform::AnsiCodePage() != platform::Windows1252())
        GTEST_SKIP() << "another ANSI code page";
    for (const auto& e : modToUTF8::AnsiEncoders()) {
        // A ä € ƒ 0x81 ÿ
        EXPECT_EQ(ToHex(Encode(e.encode, "A\xE4\x80\x83\x81\xFF")),
                  "41 C3 A4 E2 82 AC C6 92 C2 81 C3 BF")
            << e.name;
    }
}

} // namespace
