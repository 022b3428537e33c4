// End-to-end runs of the command-line converter on files in a temporary
// folder.

#include "clirun.h"
#include "conversion/messages.h"
#include "hostileinput.h"
#include "linerules.h"
#include "model.h"
#include "testfiles.h"
#include "utf16texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using testfiles::Listing;
using testfiles::ListingOf;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::ToHex;
using testfiles::Utf8Name;
using testfiles::Utf8Path;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;
using namespace clirun;

// One run gets two files in different folders, and each target has to land in its source's folder.
// The targets are printed in the order of the arguments, with the folder as it was given.
TEST_F(Cli, ConvertsEachFileBesideItselfAndPrintsTheTargets)
{
    // FC and F6 are ü and ö in Windows-1252 and become C3 BC and C3 B6. The two CR LF in a row
    // enclose an empty line, which the target drops, and "Ende" has no line end, so the converter
    // adds CR LF.
    WriteFile(dir / "kunden.csv", "M\xFCller;K\xF6ln\r\n\r\nEnde");
    fs::create_directory(dir / "sub");
    // 80 is the euro sign in Windows-1252 but a control character in Latin-1, so the expected E2
    // 82 AC tells the two code pages apart. The ending in capitals is accepted and comes out as
    // "txt" in the target's name.
    WriteFile(dir / "sub" / "Liste.TXT", "\x80 5\r\n");
    const Outcome r = Convert("kunden.csv sub/Liste.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Printed("kunden-utf8.csv") + Printed("sub/Liste-utf8.txt"));
    EXPECT_EQ(ReadFile(dir / "kunden-utf8.csv"), "M\xC3\xBCller;K\xC3\xB6ln\r\nEnde\r\n");
    EXPECT_EQ(ReadFile(dir / "sub" / "Liste-utf8.txt"), "\xE2\x82\xAC 5\r\n");
    EXPECT_EQ(ReadFile(dir / "kunden.csv"), "M\xFCller;K\xF6ln\r\n\r\nEnde");
}

// The good file stands last on purpose: its target in the listing shows that neither the refused
// ending nor the missing file stopped the run, while the status still reports the failures.
TEST_F(Cli, RefusesOtherEndingsAndGoesOnWithTheRest)
{
    // "txt1" begins with a permitted ending, so a check that compared only the first letters would
    // let it through.
    WriteFile(dir / "kunden.txt1", "a");
    WriteFile(dir / "gut.csv", "b");
    const Outcome r = Convert("kunden.txt1 fehlt.csv gut.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kunden.txt1: Nur Dateien mit den Dateiendungen \"csv\" und \"txt\" "
                         "k\xC3\xB6nnen umgewandelt werden."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("fehlt.csv konnte nicht umgewandelt werden. Fehler 53: Datei nicht "
                         "gefunden"),
              std::string::npos)
        << r.err;
    // The exact listing also rules out a target for either failed name. "-" sorts before ".",
    // which puts the target ahead of its source.
    EXPECT_EQ(Listing(dir.path()), "gut-utf8.csv\ngut.csv\nkunden.txt1\n");
}

// The same UTF-8 source is run twice, first beside an ANSI file that must still be converted, then
// alone with --force. The ANSI file keeps the skip from being mistaken for an aborted run.
TEST_F(Cli, SkipsUtf8SourcesUnlessForced)
{
    const std::string utf8 = "M\xC3\xBCller\r\n"; // Müller CR LF, as UTF-8
    WriteFile(dir / "schon.csv", utf8);
    WriteFile(dir / "ansi.csv", "M\xFCller\r\n");
    const Outcome skipped = Convert("schon.csv ansi.csv");
    EXPECT_EQ(skipped.status, 3) << "none failed, one was kept back";
    EXPECT_EQ(skipped.err, std::string("zeichenfluss-convert: Die Datei schon.csv scheint bereits "
                                       "im UTF-8 Format vorzuliegen. Eine erneute Umwandlung "
                                       "w\xC3\xBCrde Umlaute und Sonderzeichen verf\xC3\xA4lschen. "
                                       "Sie wird nicht umgewandelt (--force wandelt sie "
                                       "trotzdem um).") +
                               kEol);
    EXPECT_EQ(skipped.out, Printed("ansi-utf8.csv"));
    EXPECT_EQ(Listing(dir.path()), "ansi-utf8.csv\nansi.csv\nschon.csv\n");

    // The option follows the file name here, while the LineEnds test puts it in front: both
    // positions have to work.
    const Outcome forced = Convert("schon.csv --force");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(forced.out, Printed("schon-utf8.csv"));
    // With --force each byte of the pair counts as a character of its own: C3 becomes C3 83 and BC
    // becomes C2 BC, so the two bytes of the ü grow to four.
    EXPECT_EQ(ReadFile(dir / "schon-utf8.csv"), "M\xC3\x83\xC2\xBCller\r\n"); // as ANSI: Ã¼
    EXPECT_EQ(ReadFile(dir / "schon.csv"), utf8);
}

// A file whose lines end in LF alone would become one line: skipped unless
// --force; LFs beside CRs, or a single LF, are no sign of that.
struct LineEndCase {
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores only.
    const char* name;
    std::string source;
    std::string target; // what --force, or no guard at all, makes of it
    // True if the call without --force must keep the file back with status 3; false if that call
    // already has to produce the target above.
    bool skipped;
};

class LineEnds : public Cli, public testing::WithParamInterface<LineEndCase> {};

// Each case runs twice, without and then with --force. The second run must give the same target
// whether or not the first was held back, which shows that --force changes only the guard and not
// the conversion.
TEST_P(LineEnds, OnlyLfIsSkippedUnlessForced)
{
    const LineEndCase& c = GetParam();
    WriteFile(dir / "liste.csv", c.source);
    // An old target makes both outcomes visible: a skipped source must leave "alt" in place, a
    // converted one must replace it.
    WriteFile(dir / "liste-utf8.csv", "alt");
    const Outcome r = Convert("liste.csv");
    if (c.skipped) {
        EXPECT_EQ(r.status, 3) << "none failed, one was kept back";
        EXPECT_EQ(r.out, "");
        // The literal is split after BC because a hex escape takes in all hex digits that follow:
        // the "c" of "che" would otherwise become part of it. The other split literals in these
        // messages have the same reason.
        EXPECT_EQ(r.err, std::string("zeichenfluss-convert: Die Datei liste.csv"
                                     " enth\xC3\xA4lt Zeilenumbr\xC3\xBC"
                                     "che nur im Unix-Format (LF). Bei der Umwandlung "
                                     "w\xC3\xBCrden alle Zeilen zu einer einzigen Zeile "
                                     "zusammengefasst. Sie wird nicht umgewandelt (--force "
                                     "wandelt sie trotzdem um).") +
                             kEol);
        EXPECT_EQ(ReadFile(dir / "liste-utf8.csv"), "alt");
        EXPECT_EQ(Listing(dir.path()), "liste-utf8.csv\nliste.csv\n");
    } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ToHex(ReadFile(dir / "liste-utf8.csv")), ToHex(c.target));
    }
    // Where the first run already wrote the target, this one replaces it. That is allowed because
    // the refusal to write a target twice holds within a single call only.
    const Outcome forced = Convert("--force liste.csv");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(forced.out, Printed("liste-utf8.csv"));
    EXPECT_EQ(ToHex(ReadFile(dir / "liste-utf8.csv")), ToHex(c.target));
    EXPECT_EQ(ReadFile(dir / "liste.csv"), c.source);
}

// The guard needs two things at once: no CR at all and at least two LFs. "a;ä LF b;ö LF c;ü LF"
// meets both; forced, it is one line that keeps its three LFs and gets CR LF after the last one.
// In "a LF b LF c CR" the single CR is enough to switch the guard off, and that CR is written as
// CR LF.
INSTANTIATE_TEST_SUITE_P(Table, LineEnds,
                         testing::Values(
                             // a;ä LF b;ö LF c;ü LF in Windows-1252: one line with its LFs.
                             LineEndCase{"LfOnly", "a;\xE4\nb;\xF6\nc;\xFC\n",
                                         "a;\xC3\xA4\nb;\xC3\xB6\nc;\xC3\xBC\n\r\n", true},
                             LineEndCase{"TwoLfsOnly", "\n\n", "\n\n\r\n", true},
                             // CR LF records, one with a LF inside a quoted field.
                             LineEndCase{"CrLfWithLfsInsideLines", "\"a\nb\";1\r\n\"c\nd\";2\r\n",
                                         "\"a\nb\";1\r\n\"c\nd\";2\r\n", false},
                             LineEndCase{"OneLfNoCr", "a\nb", "a\nb\r\n", false},
                             LineEndCase{"OneCrManyLfs", "a\nb\nc\r", "a\nb\nc\r\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A later name for a target this run wrote, however spelt (twice the same,
// or in other letters where the file system ignores letter case), is
// refused; the first result stays.
TEST_F(Cli, DoesNotWriteATargetOfThisRunAgain)
{
    WriteFile(dir / "kunden.csv", "M\xFCller\r\n");
    // Asks the file system itself instead of deriving the answer from the platform. The file must
    // exist by now, or the probe would be false everywhere.
    const bool caseBlind = fs::exists(dir / "KUNDEN.CSV");
    // Where letter case counts, KUNDEN.CSV would be a missing file and bring a different error, so
    // it is left out. The run then has two names and one refusal, otherwise three names and two
    // refusals.
    const Outcome r =
        Convert(std::string("kunden.csv ") + (caseBlind ? "KUNDEN.CSV " : "") + "kunden.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Printed("kunden-utf8.csv"));
    std::string err;
    // Builds the expected messages in the order of the arguments, since standard error is compared
    // as a whole.
    for (const char* later : {"KUNDEN.CSV", "kunden.csv"}) {
        if (later[0] == 'K' && !caseBlind)
            continue;
        // The message names the target as derived from the spelling of that argument, so
        // KUNDEN.CSV gives KUNDEN-utf8.csv, although the file on disk is kunden-utf8.csv.
        const std::string target = later[0] == 'K' ? "KUNDEN-utf8.csv" : "kunden-utf8.csv";
        err += "zeichenfluss-convert: Die Datei " + std::string(later) +
               " konnte nicht umgewandelt werden. Fehler 58: Die Zieldatei " + target +
               " wurde in diesem Aufruf bereits geschrieben und wird nicht \xC3\xBC"
               "berschrieben." +
               kEol;
    }
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(ReadFile(dir / "kunden-utf8.csv"), "M\xC3\xBCller\r\n");
    EXPECT_EQ(Listing(dir.path()), "kunden-utf8.csv\nkunden.csv\n");
}

struct UsageCase {
    const char* name;
    const char* args;
    int status;
    const char* out; // part of standard output
    const char* err; // part of standard error
};

class Usage : public Cli, public testing::WithParamInterface<UsageCase> {};

// Besides status and messages, the folder must still be empty afterwards: none of these calls may
// create a file.
TEST_P(Usage, AnswersWithItsStatus)
{
    const Outcome r = Convert(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_NE(r.out.find(GetParam().out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir.path()), "");
}

// Status 2 stands for a call that cannot be understood, status 1 for a file that was refused.
// After "--" the words "--help" and "--force" are file names, so they fail on their ending with 1
// instead of acting as options.
INSTANTIATE_TEST_SUITE_P(
    Table, Usage,
    testing::Values(UsageCase{"NoFile", "", 2, "", "keine Datei angegeben"},
                    UsageCase{"UnknownOption", "-x a.csv", 2, "", "unbekannte Option: -x"},
                    UsageCase{"DashDashEndsOptions", "-- --help", 1, "", "--help: Nur Dateien"},
                    UsageCase{"ForceAlone", "--force", 2, "", "keine Datei angegeben"},
                    UsageCase{"ForceAfterDashDash", "-- --force", 1, "", "--force: Nur Dateien"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- UTF-16 sources ------------------------------------------------------

// A spreadsheet's "Unicode text": converted as a file and as a filter to the
// text's conversion, no guard in the way (its NULs and LFs included).
class Utf16Text : public Cli,
                  public testing::WithParamInterface<std::tuple<utf16texts::TextCase, bool>> {};

TEST_P(Utf16Text, ConvertsAsAFileAndAsAFilter)
{
    // The second half of the parameter chooses the byte order in which the text is written to the
    // source.
    const auto& [c, bigEndian] = GetParam();
    const std::string source = fuzz::Utf16Source(c.text, bigEndian);
    // The expected target is computed from the text alone, without the byte order, so both
    // variants of a text must give identical bytes.
    const std::string target = fuzz::TextModel(c.text);
    WriteFile(dir / "excel.txt", source);
    WriteFile(dir / "excel-utf8.txt", "alt");
    const Outcome r = Convert("excel.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Printed("excel-utf8.txt"));
    EXPECT_EQ(ToHex(ReadFile(dir / "excel-utf8.txt")), ToHex(target));
    EXPECT_EQ(ReadFile(dir / "excel.txt"), source);

    // "-" makes the converter read standard input and write the converted text to standard output,
    // so the output is compared with the target itself and not with a printed file name.
    const Outcome filter = Convert("-", source);
    EXPECT_EQ(filter.status, 0) << filter.err;
    EXPECT_EQ(ToHex(filter.out), ToHex(target));
}

// Combines each text with both byte orders, which doubles the table.
INSTANTIATE_TEST_SUITE_P(Table, Utf16Text,
                         testing::Combine(testing::ValuesIn(utf16texts::Texts()), testing::Bool()),
                         [](const auto& info) {
                             // The byte order has to be part of the name, as the two variants of a
                             // text would otherwise have the same one and the test library demands
                             // unique names.
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_BigEndian" : "_LittleEndian");
                         });

// A fault refuses the file with the byte's offset, writes nothing and keeps
// the old target; --force changes nothing about it. The filter stops there.
class Utf16Fault : public Cli,
                   public testing::WithParamInterface<std::tuple<utf16texts::FaultCase, bool>> {};

TEST_P(Utf16Fault, RefusesTheFileAndKeepsTheOldTarget)
{
    const auto& [c, bigEndian] = GetParam();
    // The table's bytes are used as they stand for little endian and swapped for big endian.
    const std::string source = bigEndian ? utf16texts::Swapped(c.bytes) : c.bytes;
    // The offset in the message is the same for both byte orders, because swapping the bytes of a
    // unit does not move the unit.
    const std::string why = modToUTF8::BadUtf16Text(c.oddLength, c.offset);
    WriteFile(dir / "kunden.txt", source);
    WriteFile(dir / "kunden-utf8.txt", "alt");
    // Both calls start from the same folder: the first must leave the old target as it was and no
    // file of its own behind, so the second needs no fresh setup.
    for (const char* args : {"kunden.txt", "--force kunden.txt"}) {
        const Outcome r = Convert(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("Die Datei kunden.txt konnte nicht umgewandelt werden. Fehler 321: " +
                             why + std::string(modToUTF8::kNothingWritten)),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(dir / "kunden-utf8.txt"), "alt");
        EXPECT_EQ(Listing(dir.path()), ListingOf({"kunden-utf8.txt", "kunden.txt"}));
    }
    // For the filter only the fault itself is looked for, without the closing kNothingWritten that
    // the file runs must show.
    const Outcome filter = Convert("-", source);
    EXPECT_EQ(filter.status, 1);
    EXPECT_NE(filter.err.find("Fehler 321: " + why), std::string::npos) << filter.err;
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Fault,
                         testing::Combine(testing::ValuesIn(utf16texts::Faults()), testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_BigEndian" : "_LittleEndian");
                         });

// --- Hostile and unusual input ------------------------------------------

class HostileContent : public Cli, public testing::WithParamInterface<linerules::LineRule> {};

// Works out from the source's bytes whether a guard must hold it back. If so, the plain call has
// to be refused first, and only then is the target checked with --force; other sources go through
// the plain call.
TEST_P(HostileContent, ConvertsByteForByte)
{
    const auto t = GetParam().Make();
    const std::string& source = t.source;
    WriteFile(dir / "quelle.csv", source);
    // A source with NUL bytes, or one whose lines end in LF alone, is
    // skipped; --force converts it.
    const bool nul = source.find('\0') != std::string::npos;
    // The same condition as in the LineEnds table: "a LF b" has one LF and passes, "LF LF" has two
    // and is held back.
    const bool lfOnly = source.find('\r') == std::string::npos &&
                        std::count(source.begin(), source.end(), '\n') >= 2;
    if (nul || lfOnly) {
        const Outcome skipped = Convert("quelle.csv");
        EXPECT_EQ(skipped.status, 3);
        // A source can meet both conditions. The message about NUL characters is then the one
        // expected, so that guard has to come before the one for line ends.
        EXPECT_NE(skipped.err.find(nul ? "enthält Nullzeichen" : "nur im Unix-Format (LF)"),
                  std::string::npos)
            << skipped.err;
        EXPECT_EQ(Listing(dir.path()), "quelle.csv\n");
    }
    const Outcome r = Convert(nul || lfOnly ? "--force quelle.csv" : "quelle.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Printed("quelle-utf8.csv"));
    const std::string target = ReadFile(dir / "quelle-utf8.csv");
    // Compared with == inside EXPECT_TRUE so that a failure prints the first 200 bytes in hex and
    // not two whole texts full of control characters.
    EXPECT_TRUE(target == t.target) << ToHex(target.substr(0, 200));
    EXPECT_TRUE(ReadFile(dir / "quelle.csv") == source);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileContent, testing::ValuesIn(linerules::LineRules()),
                         [](const auto& info) { return info.param.name; });

class HostileName : public Cli, public testing::WithParamInterface<hostileinput::NameCase> {};

// The content is the same for each case; only the name varies. The listing must hold exactly the
// source and the target, so a name that was cut, split or altered on its way through the command
// line shows up.
TEST_P(HostileName, ConvertsBesideItselfAndPrintsTheTargetAsItIs)
{
    const std::string& file = GetParam().file;
    WriteFile(dir / file, "M\xFCller\r\n\r\nK\xF6ln");
    // A name that starts with "-" is a file only after "--".
    const Outcome r = Convert((file[0] == '-' ? "-- " : "") + Quoted(file));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Printed(GetParam().target));
    EXPECT_EQ(ReadFile(dir / GetParam().target), "M\xC3\xBCller\r\nK\xC3\xB6ln\r\n");
    EXPECT_EQ(Listing(dir.path()), ListingOf({file, GetParam().target}));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileName, testing::ValuesIn(hostileinput::Names()),
                         [](const auto& info) { return info.param.name; });

// With "./" in front the argument no longer begins with "-", so it is read as a file without a
// "--" before it.
TEST_F(Cli, LeadingDashNamesAFileThroughItsFolderToo)
{
    WriteFile(dir / "-kunden.csv", "a");
    const Outcome r = Convert("./-kunden.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "-kunden-utf8.csv"), "a\r\n");
}

// A source and target whose paths are longer than the 260 characters of
// Windows' classic calls, named relative and absolute.
TEST_F(Cli, ConvertsInAPathOfMoreThan300Characters)
{
    // Five nested folders, a to e, of 62 characters each make 314 with the four slashes, and
    // "/kunden.csv" brings the relative path to 325. Each single name stays well below usual
    // limits, so only the length of the path is put to the test.
    std::string folder;
    for (char c = 'a'; c < 'f'; ++c)
        folder += std::string(folder.empty() ? "" : "/") + "Ordner-" + std::string(55, c);
    fs::create_directories(dir / folder);
    WriteFile(dir / folder / "kunden.csv", "M\xFCller\r\n");
    const std::string absolute = Utf8Name(dir / folder / "kunden.csv");
    // Without this the test could pass on a path too short to prove anything.
    ASSERT_GT(absolute.size(), 300u);
    for (const std::string& given : {folder + "/kunden.csv", absolute}) {
        // Removes the target of the pass before, so that the absolute path cannot succeed on the
        // file the relative one left. In the first pass there is nothing to remove, which is no
        // error.
        fs::remove(dir / folder / "kunden-utf8.csv");
        const Outcome r = Convert(given);
        EXPECT_EQ(r.status, 0) << given << ": " << r.err;
        EXPECT_EQ(ReadFile(dir / folder / "kunden-utf8.csv"), "M\xC3\xBCller\r\n") << given;
    }
}

// Every name length from ".csv" alone up to the longest name the folder
// takes; targets are 5 bytes longer, so the longest names fail. The names
// go to the converter many in a run, those whose target fits apart from
// those whose target is too long.
TEST_F(Cli, ConvertsUpToTheLongestTargetName)
{
    const std::size_t max = hostileinput::NameMax(dir.path());
    // Describes a name by its length, since names this long would make a failure hard to read.
    const auto trace = [max](const std::string& name) {
        return testing::Message() << "a name of " << name.size() << " bytes, the folder takes "
                                  << max;
    };
    // Takes off the four characters of ".csv" and adds nine, hence the difference of five:
    // "abc.csv" with 7 bytes gives "abc-utf8.csv" with 12.
    const auto targetOf = [](const std::string& name) {
        return name.substr(0, name.size() - 4) + "-utf8.csv";
    };
    std::vector<std::string> fit, tooLong, all;
    // Four is the length of ".csv" alone. Where one unit is one byte and the folder takes 255,
    // names of up to 250 bytes fit and those of 251 to 255 have a target that is too long.
    for (std::size_t length = 4; length <= std::min(max, hostileinput::kNameMax); ++length) {
        const std::string name = hostileinput::NameOfLength(length);
        const std::string target = targetOf(name);
        // Picks the names whose target fits when counted by NameUnits but not when counted in
        // bytes.
        if (testfiles::NameUnits(target) <= max && target.size() > max && testfiles::UnderWine())
            continue; // Windows takes this name, Wine's host file system does not
        WriteFile(dir / name, "a\r\n\r\n\xE4");
        (testfiles::NameUnits(target) > max ? tooLong : fit).push_back(name);
        all.push_back(name);
    }
    // Runs of a few thousand bytes of names: a Windows command line takes 32,767 characters.
    const auto inRuns = [&](const std::vector<std::string>& names, auto check) {
        // The loop has no step of its own: the inner loop moves i on. As args starts empty, it
        // takes at least one name each time, so the outer loop comes to an end.
        for (std::size_t i = 0; i < names.size();) {
            std::string args;
            const std::size_t first = i;
            // The length is checked before a name is added, so a run can exceed 8000 by one quoted
            // name. That is still far below the limit.
            for (; i < names.size() && args.size() < 8000; ++i)
                args += " " + Quoted(names[i]);
            // Hands over exactly the names of this run, from first up to but not including i, so
            // that the check can match them with the outcome.
            check(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(first),
                                           names.begin() + static_cast<std::ptrdiff_t>(i)),
                  Convert(args));
        }
    };
    inRuns(fit, [&](const std::vector<std::string>& names, const Outcome& r) {
        // The names were collected by rising length, so the first and the last give the range of
        // the run.
        SCOPED_TRACE(trace(names.front()) << ", up to " << names.back().size() << " bytes");
        std::string printed;
        for (const auto& name : names)
            printed += Printed(targetOf(name));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, printed);
    });
    // The empty output shows that no name of the run was converted, and the search for each name's
    // message shows that the run went on after the first failure.
    inRuns(tooLong, [&](const std::vector<std::string>& names, const Outcome& r) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        for (const auto& name : names) {
            SCOPED_TRACE(trace(name));
            EXPECT_NE(r.err.find("Die Zieldatei " + targetOf(name) +
                                 " konnte nicht geschrieben werden. Fehler 52: Der "
                                 "Name der Zieldatei ist zu lang." +
                                 kEol),
                      std::string::npos)
                << r.err;
        }
    });
    // The sources of both groups must still be there, but only the names that fit add a target.
    std::vector<std::string> listed = all;
    for (const auto& name : fit) {
        SCOPED_TRACE(trace(name));
        EXPECT_EQ(ReadFile(dir / targetOf(name)), "a\r\n\xC3\xA4\r\n");
        listed.push_back(targetOf(name));
    }
    EXPECT_EQ(Listing(dir.path()), ListingOf(listed)) << "nothing is written for a name too long";
}

#ifdef _WIN32
// A file held open by another program, as a spreadsheet program holds the
// file it shows: shared with nobody. Once it lets go, the same call converts.
struct Held {
    const char* name;
    // Either the source or the target of the one conversion; it is opened under this name before
    // the converter starts.
    const char* file; // the file held
    const char* message;
};

class HeldOpen : public Cli, public testing::WithParamInterface<Held> {};

TEST_P(HeldOpen, SaysWhichFileIsInUseAndConvertsOnceItIsLetGo)
{
    WriteFile(dir / "kunden.csv", "M\xFCller\r\n");
    WriteFile(dir / "kunden-utf8.csv", "alt\r\n");
    // The share mode 0 refuses any further opening, even for reading, until the handle is closed.
    HANDLE held = CreateFileW((dir / GetParam().file).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // If the file were not held, the conversion would succeed and the checks below would fail for
    // a misleading reason.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome r = Convert("kunden.csv");
    // Closed before the checks, as the test could not read the held target itself while the handle
    // is open.
    CloseHandle(held);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("zeichenfluss-convert: ") + GetParam().message +
                         " Schlie\xC3\x9F"
                         "en Sie die Datei dort und versuchen Sie es erneut. Fehler 70: Die "
                         "Datei wird von einem anderen Programm verwendet." +
                         kEol);
    EXPECT_EQ(ReadFile(dir / "kunden-utf8.csv"), "alt\r\n");
    EXPECT_EQ(Listing(dir.path()), ListingOf({"kunden.csv", "kunden-utf8.csv"}))
        << "no temporary file is left";

    // The same call on the same files now succeeds, so the refusal came from the open handle alone
    // and left nothing behind that stands in the way.
    const Outcome again = Convert("kunden.csv");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile(dir / "kunden-utf8.csv"), "M\xC3\xBCller\r\n");
}

// Both cases share error 70 and the advice to close the file; only the first sentence tells
// whether the target or the source is in use.
INSTANTIATE_TEST_SUITE_P(
    Table, HeldOpen,
    testing::Values(Held{"Target", "kunden-utf8.csv",
                         "Die Zieldatei kunden-utf8.csv wird gerade von einem anderen Programm "
                         "verwendet."},
                    Held{"Source", "kunden.csv",
                         "Die Datei kunden.csv wird gerade von einem anderen Programm verwendet."}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

} // namespace
