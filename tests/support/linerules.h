#pragma once

// The line rules as one table: each row a source and the target that every
// way of converting it must give (the blocks of the encoder, a file, the
// stream filter, the command-line converter). A line ends at CR or CR LF, a
// lone LF is a character; empty lines vanish, every other line is written
// as UTF-8 with CR LF behind it. The rows at a seam, where the conversion
// reads or encodes the source in pieces, hold a recipe: their sources are
// large and are made when the row runs.

#include "conversion/sizes.h"
#include "hostileinput.h"
#include "platform/files/sizes.h"
#include "testfiles.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace linerules {

// A line break put across a seam: its first byte at seam - 1 + shift.
struct Seam {
    std::size_t at = 0; // offset of the first byte of a new piece; 0: no seam
    int shift = 0;
    const char* brk = "";    // the break's bytes
    bool lfFollows = false;  // CR LF LF: the last LF starts the next line
    bool shortLines = false; // lines of 100 bytes up to the break, else one long line
    bool atEnd = false;      // the break ends the source
};

struct Texts {
    std::string source, target;
};

struct LineRule {
    std::string name;
    std::string source; // rows without a seam
    std::string target;
    Seam seam;

    // The row's source and target, made here for a seam's row.
    Texts Make() const
    {
        if (seam.at == 0)
            return {source, target};
        const auto breakAt =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(seam.at) - 1 + seam.shift);
        Texts t;
        // A line's characters: mostly 'a', with ü (FC) and a LF among them,
        // so that the target's offsets drift away from the source's.
        const auto chars = [&](std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                const bool umlaut = i % 61 == 60;
                const bool lf = i % 997 == 996;
                t.source += umlaut ? "\xFC" : lf ? "\n" : "a";
                t.target += umlaut ? "\xC3\xBC" : lf ? "\n" : "a";
            }
        };
        if (seam.shortLines) {
            while (breakAt - t.source.size() > 200) {
                chars(98);
                t.source += "\r\n";
                t.target += "\r\n";
            }
        }
        chars(breakAt - t.source.size());
        t.source += seam.brk;
        t.target += "\r\n";
        // Behind the break: the LF that CR LF LF leaves, and a last line.
        const std::string tail = seam.atEnd ? "" : "Ende";
        t.source += tail;
        const std::string next = (seam.lfFollows ? "\n" : "") + tail;
        if (!next.empty())
            t.target += next + "\r\n";
        return t;
    }
};

inline void PrintTo(const LineRule& row, std::ostream* os)
{
    *os << row.name;
}

// A row given as hex, "61 0D 0A".
inline LineRule Hex(const char* name, const char* source, const char* target)
{
    return {name, testfiles::FromHex(source), testfiles::FromHex(target), {}};
}

// Line breaks across the seams where the conversion cuts the source: the
// blocks that the encoder takes in one call, and the read buffer of an open
// file.
inline void AddSeams(std::vector<LineRule>& rows)
{
    const std::pair<const char*, std::size_t> seams[] = {
        {"LineBlock", modToUTF8::kLineBlock},
        {"SecondLineBlock", 2 * modToUTF8::kLineBlock},
        {"ReadBuffer", platform::kBufferSize},
        {"SecondReadBuffer", 2 * platform::kBufferSize},
    };
    struct Break {
        const char* name;
        const char* bytes;
        bool lfFollows;
    };
    const Break breaks[] = {{"CrLf", "\r\n", false},
                            {"LoneCr", "\r", false},
                            {"CrCrLf", "\r\r\n", false},
                            {"CrLfLf", "\r\n\n", true}};
    const std::pair<const char*, int> shifts[] = {
        {"BeforeIt", -1}, {"SplitByIt", 0}, {"AfterIt", 1}};
    struct Layout {
        const char* name;
        bool shortLines, atEnd;
    };
    const Layout layouts[] = {
        {"LongLine", false, false}, {"ShortLines", true, false}, {"AtEnd", false, true}};
    for (const auto& [sname, at] : seams)
        for (const auto& brk : breaks)
            for (const auto& [hname, shift] : shifts)
                for (const auto& layout : layouts)
                    rows.push_back(
                        {std::string("At") + sname + "_" + brk.name + "_" + hname + "_" +
                             layout.name,
                         "",
                         "",
                         {at, shift, brk.bytes, brk.lfFollows, layout.shortLines, layout.atEnd}});
}

// Every row. None of the sources is UTF-8 already.
inline std::vector<LineRule> LineRules()
{
    using hostileinput::CharOf;
    using hostileinput::Repeat;
    std::vector<LineRule> rows{
        // Müller;Köln CR LF CR LF Ende
        Hex("MuellerKoeln", "4D FC 6C 6C 65 72 3B 4B F6 6C 6E 0D 0A 0D 0A 45 6E 64 65",
            "4D C3 BC 6C 6C 65 72 3B 4B C3 B6 6C 6E 0D 0A 45 6E 64 65 0D 0A"),
        Hex("Empty", "", ""),
        Hex("OnlyBreaks", "0D 0A 0D 0D 0A 0D", ""),
        Hex("NoFinalBreak", "61 0D 0A 62", "61 0D 0A 62 0D 0A"),
        Hex("FinalCrLfAddsNothing", "61 0D 0A", "61 0D 0A"),
        Hex("BlankLinesVanish", "61 0D 0A 0D 0A 62", "61 0D 0A 62 0D 0A"),
        Hex("BlanksAreNotEmpty", "20 20", "20 20 0D 0A"),
        Hex("LfOnlyIsOneLine", "61 0A 62 0A", "61 0A 62 0A 0D 0A"),
        Hex("LoneCr", "61 0D 62", "61 0D 0A 62 0D 0A"),
        Hex("CrCrLf", "61 0D 0D 0A 62", "61 0D 0A 62 0D 0A"),
        Hex("LfAfterCrLfIsACharacter", "61 0D 0A 0A 62", "61 0D 0A 0A 62 0D 0A"),
        Hex("LetterACrLf", "41 0D 0A", "41 0D 0A"),                        // A
        Hex("UUmlaut", "FC", "C3 BC 0D 0A"),                               // ü
        Hex("EuroAndUndefined", "80 81 9D", "E2 82 AC C2 81 C2 9D 0D 0A"), // € and C1
        Hex("HighBytes", "80 FF 0D", "E2 82 AC C3 BF 0D 0A"),              // € ÿ
        Hex("Nul", "00 0D 0A", "00 0D 0A"),
        // More than a vector's width of whole lines, with an empty line and
        // a lone CR among them.
        Hex("ManyShortLines",
            "61 62 0D 0A 63 64 0D 0A 65 66 0D 0A 67 68 0D 0A 0D 0A 69 6A 0D 6B 6C 0D 0A 6D 6E "
            "0D 0A 6F 70 0D 0A 71 72",
            "61 62 0D 0A 63 64 0D 0A 65 66 0D 0A 67 68 0D 0A 69 6A 0D 0A 6B 6C 0D 0A 6D 6E 0D "
            "0A 6F 70 0D 0A 71 72 0D 0A"),
    };
    // NUL is an ordinary character, wherever it stands.
    rows.push_back({"NulBytes",
                    std::string("\0a\0\r\0\r\n\0\n\0", 10),
                    std::string("\0a\0\r\n\0\r\n\0\n\0\r\n", 13),
                    {}});
    rows.push_back({"OnlyNul", std::string(3, '\0'), std::string("\0\0\0\r\n", 5), {}});
    rows.push_back(
        {"LongLineOfNul", std::string(10000, '\0'), std::string(10000, '\0') + "\r\n", {}});

    // 00 to FF in order: the CR (0D) splits them in two lines, LF (0A) stays.
    std::string all, allLine1, allLine2;
    for (unsigned b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
        if (b < 0x0D)
            allLine1 += CharOf(b);
        if (b > 0x0D)
            allLine2 += CharOf(b);
    }
    rows.push_back({"AllByteValues", all, allLine1 + "\r\n" + allLine2 + "\r\n", {}});

    // Each byte on a line of its own, as b CR LF: the CR gives two empty lines.
    std::string each, eachTarget;
    for (unsigned b = 0; b < 256; ++b) {
        each += static_cast<char>(b);
        each += "\r\n";
        if (b != 0x0D)
            eachTarget += CharOf(b) + "\r\n";
    }
    rows.push_back({"EveryByteValueOnALine", each, eachTarget, {}});

    // Lines of every length around a vector's width, so that the line
    // breaks fall on every lane.
    std::string lanes, lanesTarget;
    for (std::size_t length = 0; length < 40; ++length) {
        lanes += std::string(length, length % 3 ? 'x' : '\xE4'); // ä
        if (length != 0)
            lanesTarget += length % 3 ? std::string(length, 'x') : Repeat("\xC3\xA4", int(length));
        lanes += length % 5 == 0 ? "\r" : length % 7 == 0 ? "\r\n\r\n" : "\r\n";
        if (length != 0)
            lanesTarget += "\r\n";
    }
    rows.push_back({"LinesOfEveryLengthAroundAVector", lanes, lanesTarget, {}});

    // Nothing but line breaks, many of them.
    rows.push_back({"OnlyCrLf", Repeat("\r\n", 5000), "", {}});
    rows.push_back({"OnlyCr", std::string(10000, '\r'), "", {}});
    rows.push_back({"OnlyCrAndCrLfMixed", Repeat("\r\r\n\r", 3000), "", {}});
    // LF alone is no break: a file of LFs is one line.
    rows.push_back({"OnlyLf", std::string(5000, '\n'), std::string(5000, '\n') + "\r\n", {}});

    // CR CR LF runs: every CR ends a line, only a LF right behind a CR is eaten.
    rows.push_back({"CrCrLfRun", "a" + Repeat("\r\r\n", 5) + "b", "a\r\nb\r\n", {}});
    rows.push_back({"CrCrCrLfLf", "a\r\r\r\n\nb", "a\r\n\nb\r\n", {}});
    rows.push_back({"CrLfLf", "a\r\n\n", "a\r\n\n\r\n", {}});
    rows.push_back({"LfCr", "a\n\rb", "a\n\r\nb\r\n", {}});
    rows.push_back({"LfCrLfAtStart", "\n\r\n", "\n\r\n", {}});
    rows.push_back({"BreakAtStart", "\r\na", "a\r\n", {}});
    rows.push_back({"CrCrLfRunsWithUmlauts",
                    Repeat("\xFC\r\r\n", 3000), // ü CR CR LF
                    Repeat("\xC3\xBC\r\n", 3000),
                    {}});
    rows.push_back({"LfCrCrLfRuns", Repeat("x\n\r\r\n", 2000), Repeat("x\n\r\n", 2000), {}});
    AddSeams(rows);
    return rows;
}

} // namespace linerules
