#pragma once

// File names a user might throw at the converter, and the bytes of every
// character, for the sources of tests. Shared by the converter's and the
// command-line converter's tests; the line rules are in linerules.h.

#include "testfiles.h"

#include <climits>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace hostileinput {

using testfiles::PrintTo;

// Bytes 80 to FF as the UTF-8 of their Windows-1252 characters; the five
// bytes it leaves undefined are the C1 controls of the same value.
inline const std::string kHighHalfUtf8 =
    "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021" // € ‚ ƒ „ … † ‡
    "\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F" // ˆ ‰ Š ‹ Œ Ž
    "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014" // ‘ ’ “ ” • – —
    "\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178" // ˜ ™ š › œ ž Ÿ
    "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿"       // A0-BF, Latin-1
    "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"; // C0-FF

// The UTF-8 of the character of byte `b`.
inline std::string CharOf(unsigned b)
{
    if (b < 0x80)
        return std::string(1, static_cast<char>(b));
    // Every character of the table takes 2 bytes, or 3 from lead byte E0 on.
    const auto width = [](std::size_t at) {
        return static_cast<unsigned char>(kHighHalfUtf8[at]) >= 0xE0 ? 3u : 2u;
    };
    std::size_t at = 0;
    for (unsigned i = 0x80; i < b; ++i)
        at += width(at);
    return kHighHalfUtf8.substr(at, width(at));
}

inline std::string Repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

struct NameCase {
    std::string name;
    std::string file;   // the source's name, as bytes
    std::string target; // the target's name the program gives it
};

// File names that are legal but easy to mishandle. A name starting with "-"
// is given after "--" to the command-line converter.
inline std::vector<NameCase> Names()
{
    std::vector<NameCase> rows{
        {"Umlauts", "K\xC3\xBCndenliste \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F.csv", // Kündenliste äöüß
         "K\xC3\xBCndenliste \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F-utf8.csv"},
        // Outside every ANSI code page of Western Europe: on Windows only a
        // wide command line and wide file calls keep these.
        {"CyrillicAndGreek",
         "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xCE\xA9.txt", // Москва Ω
         "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xCE\xA9-utf8.txt"},
        {"Blanks", "Kunden  Liste 2024 .csv", "Kunden  Liste 2024 -utf8.csv"},
        {"LeadingBlank", " kunden.txt", " kunden-utf8.txt"},
        {"SingleQuote", "O'Brien.csv", "O'Brien-utf8.csv"},
        {"LeadingDash", "-kunden.csv", "-kunden-utf8.csv"},
        {"LooksLikeAnOption", "--force.csv", "--force-utf8.csv"},
    };
#ifndef _WIN32
    // Names of bytes, and characters Windows refuses in a name.
    const std::vector<NameCase> posix{
        {"Latin1Bytes", "M\xFCller.csv", "M\xFCller-utf8.csv"}, // ü as ANSI, not UTF-8
        {"BrokenUtf8", "\xC3(\xFF\xFE\x80.txt", "\xC3(\xFF\xFE\x80-utf8.txt"}, // no valid sequence
        {"DoubleQuotes", "\"Zitat\".csv", "\"Zitat\"-utf8.csv"},
        {"BothQuotes", "a'b\"c.txt", "a'b\"c-utf8.txt"},
        {"GlobCharacters", "*?[a]\\.csv", "*?[a]\\-utf8.csv"},
        {"LineBreaksInName", "zwei\nZeilen\r.csv", "zwei\nZeilen\r-utf8.csv"},
    };
    rows.insert(rows.end(), posix.begin(), posix.end());
#endif
    return rows;
}

// The longest file name, in bytes, that the usual file systems take.
#ifdef NAME_MAX
inline constexpr std::size_t kNameMax = NAME_MAX;
#else
inline constexpr std::size_t kNameMax = 255;
#endif

// The longest name `folder` takes: bytes on POSIX, UTF-16 units on Windows.
inline std::size_t NameMax([[maybe_unused]] const std::filesystem::path& folder)
{
#ifdef _WIN32
    return kNameMax;
#else
    const long max = pathconf(folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : kNameMax;
#endif
}

// A source name of `bytes` bytes ending in ".csv", of "Müller_" repeated.
inline std::string NameOfLength(std::size_t bytes)
{
    const std::string stem = "M\xC3\xBCller_";
    std::string name;
    while (name.size() < bytes - 4)
        name += stem;
    name.resize(bytes - 4);
    if (!name.empty() && static_cast<unsigned char>(name.back()) == 0xC3)
        name.back() = '_'; // no cut-off ü
    return name + ".csv";
}

} // namespace hostileinput
