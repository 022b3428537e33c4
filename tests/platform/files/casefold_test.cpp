// Names a file system that ignores letter case takes for one, and the
// same file under another spelling.

#include "platform/files/casefold.h"
#include "platform/files/fileid.h"

#include "mounts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using testfiles::Utf8Path;

namespace {

using testfiles::PrintTo;

// One row of the table, in which name becomes the last part of the test's name: gtest wants it
// unique within the table and made of letters, digits and underscores only.
struct CaseRow {
    const char* name;
    const char* a; // UTF-8
    const char* b;
    bool equal;
};

class IgnoringCase : public testing::TestWithParam<CaseRow> {};

TEST_P(IgnoringCase, ComparesUnderSimpleCaseFolding)
{
    const CaseRow& r = GetParam();
    EXPECT_EQ(platform::EqualIgnoringCase(Utf8Path(r.a), Utf8Path(r.b)), r.equal);
    // The swapped call holds the comparison to being symmetric. For the row Longer, a loop that
    // stopped at the end of its first argument would find "kunden.csv" equal to "kunden.csvx" in
    // one order only.
    EXPECT_EQ(platform::EqualIgnoringCase(Utf8Path(r.b), Utf8Path(r.a)), r.equal);
}

// A literal is split where the next letter is itself a hex digit: "\x9E" followed directly by E
// would be read as one longer escape. The UTF-8 lengths of equal names may differ, as with the
// Kelvin sign's three bytes against the single byte of k, so a difference in byte length proves
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, IgnoringCase,
                         testing::Values(CaseRow{"Ascii", "KUNDEN.CSV", "kunden.csv", true},
                                         // Ü Ö, ü ö
                                         CaseRow{"Umlauts", "M\xC3\x9CLLER-K\xC3\x96LN.csv",
                                                 "m\xC3\xBCller-k\xC3\xB6ln.CSV", true},
                                         // ẞ (U+1E9E), ß
                                         CaseRow{"CapitalSharpS",
                                                 "STRA\xE1\xBA\x9E"
                                                 "E.txt",
                                                 "stra\xC3\x9F"
                                                 "e.txt",
                                                 true},
                                         // Kelvin sign (U+212A), k
                                         CaseRow{"KelvinSign", "\xE2\x84\xAA.csv", "k.csv", true},
                                         // final sigma ς, σ
                                         CaseRow{"FinalSigma", "\xCF\x82.csv", "\xCF\x83.csv",
                                                 true},
                                         // İ (U+0130) folds to i only under full folding
                                         CaseRow{"DottedCapitalI", "\xC4\xB0.csv", "i.csv", false},
                                         // ß and "ss" are equal only under full folding
                                         CaseRow{"SharpSIsNotSs",
                                                 "stra\xC3\x9F"
                                                 "e.txt",
                                                 "strasse.txt", false},
                                         CaseRow{"OtherName", "kunden.csv", "kunde.csv", false},
                                         CaseRow{"Longer", "kunden.csv", "kunden.csvx", false}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A path on these systems is a plain run of bytes, and 0xFF occurs nowhere in valid UTF-8, so such
// a name cannot be decoded and then folded.
TEST(IgnoringCase, NamesThatAreNoUnicodeOnlyByteForByte)
{
    EXPECT_TRUE(platform::EqualIgnoringCase(fs::path("\xFF"
                                                     "A"),
                                            fs::path("\xFF"
                                                     "A")));
    // Here A and a differ although they are ASCII: one undecodable byte takes the whole name out
    // of case folding, not just that byte.
    EXPECT_FALSE(platform::EqualIgnoringCase(fs::path("\xFF"
                                                      "A"),
                                             fs::path("\xFF"
                                                      "a")));
}

// On a folder that folds case both spellings lead to the source; beside it,
// in a folder that does not, they are two files.
TEST(SameFileSpelling, FollowsTheFoldersCaseFolding)
{
    // Declared before the mount object below, so it is destroyed after it: the folder outlives the
    // object that holds the mount inside it.
    testfiles::TempDir dir;
    const fs::path image = dir / "ext4.img", at = dir / "mnt";
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system image needs root";
    fs::create_directories(at);
    // The && lets mkfs run only on an image that truncate could make, and the status of the whole
    // chain is what std::system reports. The quotes keep a path with blanks in one piece.
    const std::string make = "truncate -s 8M '" + image.string() +
                             "' && mkfs.ext4 -q -O casefold '" + image.string() +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "mkfs.ext4 cannot make a file system that folds case";
    if (std::system(
            ("mount -o loop '" + image.string() + "' '" + at.string() + "' 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "the image cannot be mounted: no loop device, or a kernel without case "
                        "folding (CONFIG_UNICODE)";
    // Adopt follows directly on the successful mount. The chattr below may still skip the test,
    // and skipping returns from the function, so the mount has to be in the object's hands before
    // that.
    testfiles::Mount mount;
    mount.Adopt(at);
    fs::create_directory(at / "faltet");
    fs::create_directory(at / "genau");
    // ext4 accepts the casefold flag only on an empty folder, so it is set before kunden.csv is
    // written there.
    if (std::system(("chattr +F '" + (at / "faltet").string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this kernel folds no case on ext4";
    testfiles::WriteFile(at / "faltet" / "kunden.csv", "a");
    testfiles::WriteFile(at / "genau" / "kunden.csv", "a");
    // In a folder that keeps case this makes a second file with content of its own; in "faltet"
    // the same name would open the file already there.
    testfiles::WriteFile(at / "genau" / "KUNDEN.CSV", "b");
    EXPECT_TRUE(platform::MayIgnoreCase(at / "faltet"));
    EXPECT_FALSE(platform::MayIgnoreCase(at / "genau"));
    // Only kunden.csv was written, so the other spelling reaches it through the folder's own
    // folding.
    EXPECT_TRUE(
        platform::MaySpellSameFile(at / "faltet" / "kunden.csv", at / "faltet" / "KUNDEN.CSV"));
    EXPECT_TRUE(
        platform::MaySpellSameFile(at / "faltet" / "kunden.csv", at / "faltet" / "Kunden.csv"));
    EXPECT_FALSE(
        platform::MaySpellSameFile(at / "genau" / "kunden.csv", at / "genau" / "KUNDEN.CSV"));
    // Folding does not blur names that differ in more than case, and the second path names a file
    // that was not created, so the answer must hold for a missing file too.
    EXPECT_FALSE(platform::MaySpellSameFile(at / "faltet" / "kunden.csv",
                                            at / "faltet" / "kunden-utf8.csv"));
}
#endif

} // namespace
