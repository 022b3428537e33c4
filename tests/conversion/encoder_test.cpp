/*
 * Checks the bytes that UTF-16 and ANSI text become in UTF-8, and the stream that keeps such text
 * behind a byte order mark. The table tests compare the UTF-16 form with written-out hex. The ANSI
 * tests then use that form, literal bytes or the byte-array overload as their measure. The stream
 * tests write in text mode, rewind and read back in binary mode, once in the stream's own storage
 * and once in a room lent by the caller. The misuse table gives each forbidden call a fresh stream
 * and expects one particular error number.
 */
#include "conversion/lineencoder.h"
#include "conversion/stream.h"

#include "platform/files/codepage.h"
#include "platform/files/error.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using modToUTF8::AnsiText;
using modToUTF8::ByteArray;
using modToUTF8::StringToUTF8;
using testfiles::ToHex;

namespace {

using testfiles::PrintTo;

std::string Hex(const ByteArray& bytes)
{
    return ToHex(std::string(bytes.begin(), bytes.end()));
}

// One text and its complete encoding, as hex pairs separated by blanks. Since the whole string is
// compared, a stray byte order mark would also fail the case.
struct EncodeCase {
    const char* name;
    std::u16string text;
    const char* hex;
};

class EncodesLine : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodesLine, AsUtf8WithoutByteOrderMark)
{
    EXPECT_EQ(Hex(StringToUTF8(GetParam().text)), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncodesLine,
    testing::Values(EncodeCase{"LetterACrLf", u"A\r\n", "41 0D 0A"},           // A CR LF
                    EncodeCase{"UUmlaut", u"\u00FC", "C3 BC"},                 // ü
                    EncodeCase{"Euro", u"\u20AC", "E2 82 AC"},                 // €
                    EncodeCase{"LastTwoByte", u"\u07FF", "DF BF"},             //
                    EncodeCase{"FirstThreeByte", u"\u0800", "E0 A0 80"},       //
                    EncodeCase{"LastBmp", u"\uFFFF", "EF BF BF"},              //
                    EncodeCase{"SurrogatePair", u"\U0001F600", "F0 9F 98 80"}, // 😀
                    EncodeCase{"LoneHighSurrogate", std::u16string(1, char16_t(0xD800)) + u"a",
                               "EF BF BD 61"},
                    EncodeCase{"LoneLowSurrogate", std::u16string(1, char16_t(0xDC00)), "EF BF BD"},
                    EncodeCase{"Nul", std::u16string(1, u'\0'), "00"}, EncodeCase{"Empty", u"", ""},
                    EncodeCase{"MuellerKoeln", u"M\u00FCller;K\u00F6ln\r\n",
                               "4D C3 BC 6C 6C 65 72 3B 4B C3 B6 6C 6E 0D 0A"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ANSI form must give the bytes of the decoded text. Each kernel's
// sweep over lengths, places and alignments is in utf8encode_test; here
// every byte once, in a line long enough for the fast paths, against the
// UTF-16 form.
TEST(EncodesAnsiText, LikeTheDecodedTextForEveryByte)
{
    const auto& cp = platform::AnsiCodePage();
    std::string bytes;
    std::u16string text;
    // Each byte is followed by a plain k, which makes 512 bytes with every high byte between ASCII
    // neighbours. The UTF-16 text takes its character from the code page table at the same index,
    // so both strings describe the same line.
    for (unsigned b = 0; b < 0x100; ++b) {
        bytes += static_cast<char>(b);
        bytes += 'k';
        text += cp[b];
        text += u'k';
    }
    ByteArray ansi;
    StringToUTF8(AnsiText{bytes}, ansi);
    EXPECT_EQ(ansi, StringToUTF8(text));
}

TEST(EncodesAnsiText, ALongLineWhole)
{
    // Of the 3000 steps 429 add the single byte E4 and 2571 add two ASCII bytes. So 5571 bytes go
    // in and 6000 must come out, each E4 having grown to two bytes.
    std::string line;
    for (int i = 0; i < 3000; ++i)
        line += i % 7 == 0 ? "\xE4" : "x;"; // ä
    ByteArray bytes;
    StringToUTF8(AnsiText{line}, bytes);
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += i % 7 == 0 ? "\xC3\xA4" : "x;";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// The form for the converter builds the bytes in the caller's room.
TEST(EncodesAnsiText, IntoTheCallersRoomAsIntoAByteArray)
{
    for (const std::string& line :
         {std::string(), std::string("A\r\n"), std::string("M\xFCller;K\xF6ln \x80 \x84x\x93\r\n"),
          std::string(5000, '\xE9')}) {
        ByteArray expected;
        StringToUTF8(AnsiText{line}, expected);
        std::vector<std::uint8_t> room(modToUTF8::EncodeRoom(line.size()));
        const auto bytes = StringToUTF8(AnsiText{line}, std::span<std::uint8_t>(room));
        // The result has to be a view starting at the room's first byte, not a copy elsewhere. The
        // room must therefore outlive any use of the result.
        EXPECT_EQ(bytes.data(), room.data());
        EXPECT_EQ(ByteArray(bytes.begin(), bytes.end()), expected);
    }
    // The limit is what EncodeRoom gives for the line's length. One byte less is refused with an
    // exception.
    std::vector<std::uint8_t> small(modToUTF8::EncodeRoom(3) - 1);
    EXPECT_THROW(StringToUTF8(AnsiText{"abc"}, std::span<std::uint8_t>(small)), std::length_error);
}

TEST(EncodesLine, ReusesTheResultWithoutKeepingOldBytes)
{
    ByteArray bytes;
    // The longer line comes first on purpose: if the second call did not shorten the array, the
    // tail of the first line would follow "kurz".
    StringToUTF8(AnsiText{"eine lange Zeile voller Text"}, bytes);
    StringToUTF8(AnsiText{"kurz"}, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kurz");
}

// --- The stream ----------------------------------------------------------

TEST(Stream, PutsTheByteOrderMarkInFrontOfTextAndReadsItBack)
{
    modToUTF8::Stream s;
    s.SetCharset("UTF-8");
    s.SetMode(modToUTF8::adModeReadWrite);
    s.SetType(modToUTF8::adTypeText);
    s.Open();
    s.WriteText(u"\u00FC", modToUTF8::adWriteChar);
    s.WriteText(u"a", modToUTF8::adWriteLine);
    // Three bytes of mark, two for ü, one for a, and the CR LF that adWriteLine appends: 3 + 2 + 1
    // + 2 = 8.
    EXPECT_EQ(s.Size(), 8u);
    // The rewind must come before the change of type, which fails with 3219 away from the start.
    s.SetPosition(0);
    s.SetType(modToUTF8::adTypeBinary);
    const auto bom = s.Read(3);
    EXPECT_EQ(ToHex({reinterpret_cast<const char*>(bom.data()), bom.size()}), "EF BB BF");
    const auto rest = s.Read(modToUTF8::adReadAll);
    EXPECT_EQ(ToHex({reinterpret_cast<const char*>(rest.data()), rest.size()}), "C3 BC 61 0D 0A");
    EXPECT_TRUE(s.Read(modToUTF8::adReadAll).empty());
    s.Close();
}

// With a room, the mark is kept apart and the rest viewed in the room;
// reads across the two and later writes still see one stream.
TEST(Stream, InARoomReadsAndWritesAsOneStream)
{
    const auto hex = [](std::span<const std::uint8_t> b) {
        return ToHex({reinterpret_cast<const char*>(b.data()), b.size()});
    };
    // Leaves the stream rewound and in binary mode, holding the mark and one line. The room is
    // handed over before Open.
    const auto opened = [](modToUTF8::Stream& s, std::span<std::uint8_t> room) {
        s.UseRoom(room);
        s.SetMode(modToUTF8::adModeReadWrite);
        s.SetType(modToUTF8::adTypeText);
        s.Open();
        s.WriteText(AnsiText{"\xFC"}, modToUTF8::adWriteLine); // ü CR LF
        s.SetPosition(0);
        s.SetType(modToUTF8::adTypeBinary);
    };
    std::vector<std::uint8_t> room(100, 0);
    {
        modToUTF8::Stream s;
        opened(s, room);
        EXPECT_EQ(hex(s.Read(3)), "EF BB BF");
        const auto rest = s.Read(modToUTF8::adReadAll);
        // The text begins at the room's first byte, so the mark takes up no space there and this
        // read returns a view without copying.
        EXPECT_EQ(rest.data(), room.data());
        EXPECT_EQ(hex(rest), "C3 BC 0D 0A");
    }
    {
        modToUTF8::Stream s;
        opened(s, room);
        // Stops inside the mark. The next read has to join its last byte, BF, to text that lies
        // elsewhere in memory.
        EXPECT_EQ(hex(s.Read(2)), "EF BB");
        EXPECT_EQ(hex(s.Read(modToUTF8::adReadAll)), "BF C3 BC 0D 0A");
    }
    {
        modToUTF8::Stream s;
        opened(s, room);
        s.SetType(modToUTF8::adTypeText);
        // The helper left the position at 0, so it is moved to the end to append. The type goes
        // back to text before that, since WriteText is refused in binary mode.
        s.SetPosition(s.Size());
        s.WriteText(u"a");
        s.SetPosition(0);
        s.SetType(modToUTF8::adTypeBinary);
        EXPECT_EQ(hex(s.Read(modToUTF8::adReadAll)), "EF BB BF C3 BC 0D 0A 61");
    }
}

TEST(Stream, GrowsPastItsInlineBufferKeepingTheBytes)
{
    const std::u16string text(20000, u'\u00E9'); // é, 40,000 bytes
    const ByteArray bytes = StringToUTF8(text);
    ASSERT_EQ(bytes.size(), 40000u);
    EXPECT_EQ(bytes.front(), 0xC3);
    EXPECT_EQ(bytes.back(), 0xA9);
}

// A wrong use of the stream and the error number it must raise. The function receives a stream
// that has not been opened, so cases that need an open one call Opened first.
struct Misuse {
    const char* name;
    std::function<void(modToUTF8::Stream&)> use;
    int number;
};

class StreamMisuse : public testing::TestWithParam<Misuse> {};

TEST_P(StreamMisuse, FailsWithItsNumber)
{
    modToUTF8::Stream s;
    try {
        GetParam().use(s);
        FAIL() << "no failure";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.Number(), GetParam().number);
        EXPECT_FALSE(e.Description().empty());
    }
}

void Opened(modToUTF8::Stream& s)
{
    s.SetMode(modToUTF8::adModeReadWrite);
    s.SetType(modToUTF8::adTypeText);
    s.Open();
}

// The numbers follow the kind of misuse: 3001 for an unacceptable argument, 3704 for a closed
// stream, 3705 for one already open, 3219 for a call that the present type or position forbids. In
// the last case nothing has been written, so position 1 already lies past the end.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamMisuse,
    testing::Values(
        Misuse{"OtherCharset", [](auto& s) { s.SetCharset("iso-8859-1"); }, 3001},
        Misuse{"BadType", [](auto& s) { s.SetType(3); }, 3001},
        Misuse{"BadMode", [](auto& s) { s.SetMode(9); }, 3001},
        Misuse{"WriteWhenClosed", [](auto& s) { s.WriteText(u"a"); }, 3704},
        Misuse{"ReadWhenClosed", [](auto& s) { s.Read(); }, 3704},
        Misuse{"CloseWhenClosed", [](auto& s) { s.Close(); }, 3704},
        Misuse{"OpenTwice", [](auto& s) { Opened(s), s.Open(); }, 3705},
        Misuse{"ReadInTextMode", [](auto& s) { Opened(s), s.Read(); }, 3219},
        Misuse{"TypeChangeAwayFromStart",
               [](auto& s) { Opened(s), s.WriteText(u"a"), s.SetType(modToUTF8::adTypeBinary); },
               3219},
        Misuse{"WriteTextInRawMode",
               [](auto& s) { Opened(s), s.SetType(modToUTF8::adTypeBinary), s.WriteText(u"a"); },
               3219},
        Misuse{"PositionBeyondTheEnd", [](auto& s) { Opened(s), s.SetPosition(1); }, 3001}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
