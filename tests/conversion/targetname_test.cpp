/*
 * Checks how a target's file name is made from the source's, and how a folder and a file name are
 * joined. Each table row goes through the char16_t form and, when it is pure ASCII, through the
 * char form as well; both must give the row's one expected result.
 */
#include "conversion/targetname.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using modToUTF8::JoinPath;
using modToUTF8::TargetFileName;

namespace {

using testfiles::PrintTo;

struct NameCase {
    const char* name;
    std::u16string file;
    // No value means the file gets no target name, which differs from an empty name.
    std::optional<std::u16string> target;
};

class NamesTarget : public testing::TestWithParam<NameCase> {};

TEST_P(NamesTarget, FromTheFileName)
{
    EXPECT_EQ(TargetFileName<char16_t>(GetParam().file), GetParam().target);

    // The native narrow form names alike.
    if (std::any_of(GetParam().file.begin(), GetParam().file.end(),
                    [](char16_t c) { return c > 0x7F; }))
        return;
    // Copying unit by unit keeps the text only because each one is at most 0x7F here; a larger one
    // would not fit one ASCII char.
    std::string narrow(GetParam().file.begin(), GetParam().file.end());
    const auto t = TargetFileName<char>(narrow);
    // Stops the test on a mismatch, so that the expected name is not read below when there is
    // none.
    ASSERT_EQ(t.has_value(), GetParam().target.has_value());
    if (t) {
        EXPECT_EQ(std::u16string(t->begin(), t->end()), *GetParam().target);
    }
}

// The last ending, in any case, picks what is replaced, and it is replaced wherever it occurs:
// a.TxT.b.txt changes twice, while daten.csv.txt keeps its .csv. The new ending is in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, NamesTarget,
    testing::Values(NameCase{"Txt", u"kunden.txt", u"kunden-utf8.txt"},
                    NameCase{"Csv", u"kunden.csv", u"kunden-utf8.csv"},
                    NameCase{"UpperCase", u"KUNDEN.TXT", u"KUNDEN-utf8.txt"},
                    NameCase{"MixedCase", u"Export.Csv", u"Export-utf8.csv"},
                    NameCase{"TxtTwice", u"liste.txt.txt", u"liste-utf8.txt-utf8.txt"},
                    NameCase{"CsvThenTxt", u"daten.csv.txt", u"daten.csv-utf8.txt"},
                    NameCase{"TxtThenCsv", u"daten.txt.csv", u"daten.txt-utf8.csv"},
                    NameCase{"OnlyTheEnding", u".txt", u"-utf8.txt"},
                    NameCase{"EarlierResult", u"kunden-utf8.txt", u"kunden-utf8-utf8.txt"},
                    NameCase{"InnerMixedCase", u"a.TxT.b.txt", u"a-utf8.txt.b-utf8.txt"},
                    NameCase{"EndingAfterDigit", u"kunden.txt1", std::nullopt},
                    NameCase{"OtherEnding", u"kunden.xls", std::nullopt},
                    NameCase{"Short", u"txt", std::nullopt}, NameCase{"Empty", u"", std::nullopt},
                    NameCase{"NonAscii", u"K\u00F6ln.CSV", u"K\u00F6ln-utf8.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JoinPath, PutsOneSeparatorWhateverTheFolderEndsIn)
{
    EXPECT_EQ(JoinPath<char>("/daten", "kunden.csv", '/'), "/daten/kunden.csv");
    // The separator is added without a look at the folder's end, so a root folder gives two in a
    // row.
    EXPECT_EQ(JoinPath<char>("/", "kunden.csv", '/'), "//kunden.csv");
    EXPECT_EQ(JoinPath<char16_t>(u"C:\\", u"kunden.csv", u'\\'), u"C:\\\\kunden.csv");
}

} // namespace
