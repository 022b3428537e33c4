#pragma once

// UTF-16 sources as a spreadsheet's "Unicode text" export gives them, each
// as the characters it holds (the target is the model's conversion of
// them), and faulty ones with the offset of their fault. Shared by the
// decoder's, the conversion command's and the command-line converter's tests.

#include "testfiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace utf16texts {

using testfiles::PrintTo;

struct TextCase {
    std::string name;
    std::u32string text; // behind the byte-order mark
};

inline std::vector<TextCase> Texts()
{
    // Long enough that runs of ASCII go eight code units at a time, with an
    // umlaut and a CR at every place of such a run.
    std::u32string runs;
    for (int i = 0; i < 8; ++i)
        runs += std::u32string(8 + i, U'x') + U"ä" + std::u32string(9, U'y') + U"\r\n" +
                std::u32string(i, U'z') + U"\r";
    return {
        {"UmlautsAndEuro", U"Name\tOrt\tPreis\r\nMüller\tKöln\t5 €\r\nÄßé\tŒ\t\r\n"},
        {"OutsideTheBmp", U"Grüße 😀 und 𝄞\r\n😀"},
        {"LoneCrEndsALine", U"a\rb\r"},
        {"LfInsideAField", U"\"Zeile\neins\";x\r\nzwei\n"},
        {"EmptyLinesDropped", U"\r\n\r\na\r\n\r\n\r\nb\r\r\n\r"},
        {"BomAlone", U""},
        {"NoFinalBreak", U"Ende"},
        {"SecondMarkIsACharacter", U"a\uFEFFb"},
        {"MarksBeforeTheFirstCharacterLeftOut", U"\uFEFF\r\n\uFEFFa\uFEFF\r\r\uFEFF\n"},
        {"NulIsACharacter", std::u32string(U"a\0b\r\n", 5)},
        {"CrLfOfCodeUnitsWithBytesOfCrLf", U"\u0D0A\u0A0D\r\n\u000D\u0A00"},
        {"AsciiRunsWithUmlautsAndBreaks", runs},
    };
}

struct FaultCase {
    std::string name;
    std::string bytes;   // little-endian, mark included
    std::int64_t offset; // of the byte where the fault lies
    bool oddLength;      // else a lone surrogate
};

inline std::vector<FaultCase> Faults()
{
    using namespace std::string_literals;
    return {
        // FF FE, a, high surrogate D83D, b
        {"HighWithoutLow",
         "\xFF\xFE"
         "a\0"
         "\x3D\xD8"
         "b\0"s,
         4, false},
        // FF FE, a, low surrogate DC00
        {"LowWithoutHigh",
         "\xFF\xFE"
         "a\0"
         "\x00\xDC"s,
         4, false},
        // FF FE, a, high surrogate, end
        {"HighAtTheEnd",
         "\xFF\xFE"
         "a\0"
         "\x3D\xD8"s,
         4, false},
        // FF FE, two highs, then a low: the first lacks its partner
        {"TwoHighs",
         "\xFF\xFE"
         "\x3D\xD8"
         "\x3D\xD8"
         "\x00\xDE"s,
         2, false},
        // FF FE, a, b, one byte more
        {"OddLength",
         "\xFF\xFE"
         "a\0"
         "b\0"
         "c"s,
         6, true},
        {"MarkAndOneByte",
         "\xFF\xFE"
         "c"s,
         2, true},
    };
}

// `bytes` (little-endian UTF-16) in big-endian order: each pair swapped, a
// last odd byte kept.
inline std::string Swapped(std::string bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

} // namespace utf16texts
