// The converter's options as scripts use them: each command line with its
// exit status, standard output and error, and the files it leaves.

#include "clirun.h"
#include "hostileinput.h"
#include "linerules.h"
#include "model.h"
#include "mounts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using namespace clirun;
using testfiles::PrintTo;
using testfiles::ToHex;

using Files = std::map<std::string, std::string>; // relative name ("/" between folders): bytes

// The files every row starts with; folders "daten", "alt.csv" and "sub" too.
const std::string kKunden = "M\xFC"
                            "ller\r\n\r\nK\xF6ln"; // Müller, Köln in Windows-1252
// The expected text differs from kKunden in more than its encoding: the blank line between the two
// names is gone, and the last line, which had no line end in the source, ends in CR LF.
const std::string kKundenUtf8 = "M\xC3\xBCller\r\nK\xC3\xB6ln\r\n";
const std::string kSchon = "M\xC3\xBCller\r\n";               // UTF-8 already
// What --force makes of kSchon: each byte of the pair C3 BC counts as a Windows-1252 character of
// its own and is encoded again, C3 as C3 83 and BC as C2 BC, so two bytes become four.
const std::string kSchonForced = "M\xC3\x83\xC2\xBCller\r\n"; // its bytes taken as ANSI: Ã¼
// One source that converts and one that is kept back unless forced. FilesIn() must find both again
// with these bytes after a run, so a row lists them in `after` only if it expects them changed.
const Files kSources = {{"kunden.csv", kKunden}, {"schon.csv", kSchon}};

// The second line of a wrong call's message. WrongCall() puts it behind the line that names the
// mistake.
const std::string kHint = "Aufruf: zeichenfluss-convert --help\n";

std::string WrongCall(const std::string& what)
{
    // Written with a bare "\n" like the other expected messages; the test passes the whole text
    // through Lines() before it compares.
    return "zeichenfluss-convert: " + what + "\n" + kHint;
}

std::string NotConverted(const std::string& given, const std::string& error)
{
    // `given` is the source as typed on the command line, so "./fehlt.csv" keeps its "./" here.
    // `error` comes without a line end, which is added, so that messages can be joined with + when
    // a run complains about several files.
    return "zeichenfluss-convert: Die Datei " + given + " konnte nicht umgewandelt werden. " +
           error + "\n";
}

// For a target that could not be written.
std::string NotWritten(const std::string& target, const std::string& error)
{
    // The name here is the target's, unlike in NotConverted(). A target that is the source itself
    // is still reported through NotConverted(), under the source's name.
    return "zeichenfluss-convert: Die Zieldatei " + target + " konnte nicht geschrieben werden. " +
           error + "\n";
}

std::string Skipped(const std::string& given)
{
    // This goes to standard error and goes with exit status 3, unless another file of the same run
    // fails: then the status is 1 and both messages appear, in the order of the arguments.
    return "zeichenfluss-convert: Die Datei " + given +
           " scheint bereits im UTF-8 Format vorzuliegen. Eine erneute Umwandlung w\xC3\xBC"
           "rde Umlaute und Sonderzeichen verf\xC3\xA4lschen. Sie wird nicht umgewandelt "
           "(--force wandelt sie trotzdem um).\n";
}

// Without a line end, since NotConverted() adds one. A folder given as the target has a message of
// its own and does not use this text.
const std::string kFolder = "Fehler 75: Das ist ein Ordner, keine Datei.";

// Every regular file under `folder`, with its bytes.
Files FilesIn(const fs::path& folder)
{
    // Folders themselves are not recorded, so an empty folder that appears or vanishes makes no
    // difference to the comparison; files inside subfolders do count.
    Files files;
    // Names are taken relative to `folder` and in generic form, so that a file in "sub" has the
    // key "sub/ziel.csv" on Windows too, as the rows spell it.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[Utf8Name(fs::relative(e.path(), folder).generic_u8string())] = ReadFile(e.path());
    return files;
}

// "\n" as the converter's text output ends its lines on this system.
std::string Lines(const std::string& text)
{
    // With kEol as "\r\n", "ziel.csv\n" becomes "ziel.csv\r\n"; with "\n" the text comes back
    // unchanged. Text that already holds CR LF must not come through here on Windows, or it would
    // end in CR CR LF.
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string(kEol) : std::string(1, c);
    return out;
}

// One command line and all that must be seen after it. The rows fill the members by position, so a
// new member in the middle would shift the values of the existing rows; one at the end with a
// default, like `extra`, leaves them as they are.
struct OptionCase {
    // Becomes part of the GoogleTest name, so it may hold letters, digits and underscores only,
    // and must be unique within its instantiation.
    const char* name;
    // Relative names count from the temporary folder, where Convert() starts the converter.
    // Elsewhere than on Windows the text passes through the shell, so a word with special
    // characters would need Quoted().
    std::string args;
    // No value and an empty string are different cases: {} leaves the converter the test's own
    // standard input, while "" gives it an empty file and also switches the comparison of `out` to
    // bytes.
    std::optional<std::string> input; // standard input; its standard output is bytes, not lines
    // In the rows 0 means that nothing failed or was kept back, 1 that a file failed, 2 a wrong
    // call, and 3 that a file was kept back but none failed. A failure outranks a skip: "schon.csv
    // fehlt.csv" ends with 1.
    int status;
    // With "\n" as line end where the converter prints names, but with the exact bytes, CR LF
    // included, in rows that have an `input`.
    std::string out;
    // Lines of text in each row, also where `input` is set: the rule about bytes holds for `out`
    // alone.
    std::string err;
    // New or changed files only. Empty therefore means that the run must leave the folder as it
    // was, not that the folder is empty.
    Files after;      // the files afterwards besides the untouched sources
    // These files must also be there unchanged at the end, unless `after` has an entry of the same
    // name, as for a "ziel.csv" that is to be replaced.
    Files extra = {}; // set up besides the sources
};

// Cli is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base into the class.
class Options : public Cli, public testing::WithParamInterface<OptionCase> {};

// Sets up the folder, runs the command line once and compares status, both outputs and the files.
// The checks are EXPECT, so one run shows all the differences of a row together.
TEST_P(Options, GiveTheirStatusOutputAndFiles)
{
    const OptionCase& c = GetParam();
    Files before = kSources;
    // insert() keeps an entry that is already there, so an `extra` file named like one of kSources
    // would be ignored and the standard content used.
    before.insert(c.extra.begin(), c.extra.end());
    for (const auto& [name, bytes] : before)
        WriteFile(dir / name, bytes);
    // "daten" stands for a folder given as source or target, "alt.csv" for one with an ending that
    // would suit a source, and "sub" for names that lead through a folder. They are made after the
    // files, and the rows' extra files all lie directly in the temporary folder.
    for (const char* folder : {"daten", "alt.csv", "sub"})
        fs::create_directory(dir / folder);

    // Convert() keeps the captured output in files named after the temporary folder but outside
    // it, so they do not turn up in FilesIn() below.
    const Outcome r = Convert(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    // In rows with an input the expected bytes must not pass through Lines(): kKundenUtf8 already
    // holds CR LF, which would become CR CR LF on Windows. The hex form makes a differing line end
    // visible, and the plain text follows in the message.
    EXPECT_EQ(ToHex(r.out), ToHex(c.input ? c.out : Lines(c.out))) << r.out;
    EXPECT_EQ(r.err, Lines(c.err));
    // Starts from all that was there before the run; operator[] then adds a new target or replaces
    // the bytes of an old one.
    Files expected = before;
    for (const auto& [name, bytes] : c.after)
        expected[name] = bytes;
    // Comparing the whole maps finds a missing target and a changed source, and also a file that
    // no row asked for, such as a temporary one left behind.
    EXPECT_EQ(FilesIn(dir.path()), expected);
}

// Each row is a test of its own with a fresh folder, so rows do not depend on their order. The
// generator at the end takes the test's name from the row.
INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    testing::Values(
        // Wrong calls: one line saying what is wrong, one pointing to the
        // help; nothing is read or written.
        OptionCase{"UnknownShortOption",
                   "-x kunden.csv",
                   {},
                   2,
                   "",
                   WrongCall("unbekannte Option: -x"),
                   {}},
        OptionCase{"UnknownLetterInABundle",
                   "-qx kunden.csv",
                   {},
                   2,
                   "",
                   WrongCall("unbekannte Option: -x"),
                   {}},
        OptionCase{"ValueForAnOptionThatTakesNone",
                   "--force=ja kunden.csv",
                   {},
                   2,
                   "",
                   WrongCall("Die Option --force nimmt keinen Wert: --force=ja"),
                   {}},
        OptionCase{"UnknownLongOption",
                   "--frisch kunden.csv",
                   {},
                   2,
                   "",
                   WrongCall("unbekannte Option: --frisch"),
                   {}},
        OptionCase{"NoFile",
                   "-q",
                   {},
                   2,
                   "",
                   WrongCall("keine Datei angegeben (- wandelt die Standardeingabe um)"),
                   {}},
        OptionCase{"OutputWithoutItsName",
                   "kunden.csv -o",
                   {},
                   2,
                   "",
                   WrongCall("Die Option -o braucht den Namen der Zieldatei."),
                   {}},
        OptionCase{"OutputOfAnEmptyName",
                   "--output= kunden.csv",
                   {},
                   2,
                   "",
                   WrongCall("Die Option --output braucht den Namen der Zieldatei."),
                   {}},
        OptionCase{"OutputForTwoSources",
                   "-o ziel.csv kunden.csv schon.csv",
                   {},
                   2,
                   "",
                   WrongCall("Mit -o (--output) kann nur eine DATEI angegeben werden."),
                   {}},
        OptionCase{"OutputTwice",
                   "-o a.csv --output=b.csv kunden.csv",
                   {},
                   2,
                   "",
                   WrongCall("Die Option -o (--output) ist mehrfach angegeben."),
                   {}},
        // The missing name is said before the repeat.
        OptionCase{"OutputTwiceTheSecondWithoutItsName",
                   "--output=a.csv kunden.csv --output",
                   {},
                   2,
                   "",
                   WrongCall("Die Option --output braucht den Namen der Zieldatei."),
                   {}},
        OptionCase{"StandardInputBesideAFile",
                   "- kunden.csv",
                   std::string("a"),
                   2,
                   "",
                   WrongCall("- (die Standardeingabe) kann nur als einzige DATEI angegeben "
                             "werden."),
                   {}},
        OptionCase{"StandardOutputForTwoSources",
                   "-o - kunden.csv schon.csv",
                   {},
                   2,
                   "",
                   WrongCall("Mit -o (--output) kann nur eine DATEI angegeben werden."),
                   {}},
        OptionCase{"StandardInputWithOutput",
                   "-o ziel.csv -",
                   std::string("a"),
                   2,
                   "",
                   WrongCall("- (die Standardeingabe) wird immer auf die Standardausgabe "
                             "geschrieben, nicht mit -o."),
                   {}},

        // Quiet: converted without a word.
        OptionCase{
            "QuietShort", "-q kunden.csv", {}, 0, "", "", {{"kunden-utf8.csv", kKundenUtf8}}},
        OptionCase{
            "QuietLong", "kunden.csv --quiet", {}, 0, "", "", {{"kunden-utf8.csv", kKundenUtf8}}},
        // Options as getopt reads them: bundled, by a unique prefix, a
        // value attached.
        OptionCase{"BundledShortOptions",
                   "-qf schon.csv",
                   {},
                   0,
                   "",
                   "",
                   {{"schon-utf8.csv", kSchonForced}}},
        OptionCase{"LongOptionsByPrefix",
                   "--forc --qu schon.csv",
                   {},
                   0,
                   "",
                   "",
                   {{"schon-utf8.csv", kSchonForced}}},
        OptionCase{"OutputAttached",
                   "-oziel.csv kunden.csv",
                   {},
                   0,
                   "ziel.csv\n",
                   "",
                   {{"ziel.csv", kKundenUtf8}}},
        OptionCase{"OutputLastInABundle",
                   "-qo ziel.csv kunden.csv",
                   {},
                   0,
                   "",
                   "",
                   {{"ziel.csv", kKundenUtf8}}},
        OptionCase{"OutputByPrefix",
                   "--out=ziel.csv kunden.csv",
                   {},
                   0,
                   "ziel.csv\n",
                   "",
                   {{"ziel.csv", kKundenUtf8}}},
        OptionCase{"QuietStillComplains",
                   "-q fehlt.csv kunden.csv",
                   {},
                   1,
                   "",
                   NotConverted("fehlt.csv", "Fehler 53: Datei nicht gefunden"),
                   {{"kunden-utf8.csv", kKundenUtf8}}},

        // A target of the user's choosing, with any ending on either side.
        OptionCase{"OutputShort",
                   "-o ziel.txt kunden.csv",
                   {},
                   0,
                   "ziel.txt\n",
                   "",
                   {{"ziel.txt", kKundenUtf8}}},
        OptionCase{"OutputLong",
                   "kunden.csv --output sub/ziel.csv",
                   {},
                   0,
                   "sub/ziel.csv\n",
                   "",
                   {{"sub/ziel.csv", kKundenUtf8}}},
        OptionCase{"OutputLongInOneWord",
                   "--output=ziel.csv kunden.csv",
                   {},
                   0,
                   "ziel.csv\n",
                   "",
                   {{"ziel.csv", kKundenUtf8}}},
        OptionCase{"OutputFromAnyEnding",
                   "-o export.csv export.dat",
                   {},
                   0,
                   "export.csv\n",
                   "",
                   {{"export.csv", kKundenUtf8}},
                   {{"export.dat", kKunden}}},
        OptionCase{"OutputReplacesAnOldFile",
                   "-q -o ziel.csv kunden.csv",
                   {},
                   0,
                   "",
                   "",
                   {{"ziel.csv", kKundenUtf8}},
                   {{"ziel.csv", "alt\r\n"}}},
        OptionCase{"OutputIsTheSource",
                   "-o ./kunden.csv kunden.csv",
                   {},
                   1,
                   "",
                   NotConverted("kunden.csv", "Fehler 75: Die Zieldatei ist dieselbe Datei wie "
                                              "die Quelldatei."),
                   {}},
        OptionCase{"OutputIsAFolder",
                   "-o daten kunden.csv",
                   {},
                   1,
                   "",
                   NotWritten("daten", "Fehler 75: Unter dem Namen der Zieldatei gibt es "
                                       "bereits einen Ordner."),
                   {}},
        OptionCase{
            "OutputOfASkippedFile", "-o ziel.csv schon.csv", {}, 3, "", Skipped("schon.csv"), {}},

        // Exit status 3: none failed, but a file was kept back.
        OptionCase{"OnlySkipped", "schon.csv", {}, 3, "", Skipped("schon.csv"), {}},
        OptionCase{"SkippedAndConverted",
                   "schon.csv kunden.csv",
                   {},
                   3,
                   "kunden-utf8.csv\n",
                   Skipped("schon.csv"),
                   {{"kunden-utf8.csv", kKundenUtf8}}},
        OptionCase{"SkippedAndFailed",
                   "schon.csv fehlt.csv",
                   {},
                   1,
                   "",
                   Skipped("schon.csv") +
                       NotConverted("fehlt.csv", "Fehler 53: Datei nicht gefunden"),
                   {}},
        OptionCase{"Forced",
                   "--force schon.csv",
                   {},
                   0,
                   "schon-utf8.csv\n",
                   "",
                   {{"schon-utf8.csv", kSchonForced}}},
        OptionCase{"ForcedShort",
                   "-f schon.csv",
                   {},
                   0,
                   "schon-utf8.csv\n",
                   "",
                   {{"schon-utf8.csv", kSchonForced}}},

        // -o -: a file onto standard output, as iconv -o - writes; no name
        // printed, no file written, the guards as for a file. (An empty
        // standard input makes the output compared as bytes.)
        OptionCase{"OutputToStandardOutput", "-o - kunden.csv", "", 0, kKundenUtf8, "", {}},
        OptionCase{
            "OutputToStandardOutputSkips", "-o - schon.csv", "", 3, "", Skipped("schon.csv"), {}},
        OptionCase{"OutputToStandardOutputForced", "-fo - schon.csv", "", 0, kSchonForced, "", {}},
        OptionCase{"OutputToStandardOutputOfAMissingFile",
                   "-o - fehlt.csv",
                   "",
                   1,
                   "",
                   NotConverted("fehlt.csv", "Fehler 53: Datei nicht gefunden"),
                   {}},
        OptionCase{"FilterOntoStandardOutput", "-o - -", kKunden, 0, kKundenUtf8, "", {}},

        // A folder is a folder, whatever its name.
        OptionCase{"FolderWithoutEnding", "daten", {}, 1, "", NotConverted("daten", kFolder), {}},
        OptionCase{
            "FolderWithCsvEnding", "alt.csv", {}, 1, "", NotConverted("alt.csv", kFolder), {}},
        OptionCase{"FolderWithSeparator",
                   "daten/ kunden.csv",
                   {},
                   1,
                   "kunden-utf8.csv\n",
                   NotConverted("daten/", kFolder),
                   {{"kunden-utf8.csv", kKundenUtf8}}},

        // Every name as the user wrote it.
        OptionCase{"NamesAsGiven",
                   "./kunden.csv sub/../schon.csv ./fehlt.csv",
                   {},
                   1,
                   "./kunden-utf8.csv\n",
                   Skipped("sub/../schon.csv") +
                       NotConverted("./fehlt.csv", "Fehler 53: Datei nicht gefunden"),
                   {{"kunden-utf8.csv", kKundenUtf8}}},
        OptionCase{"WrongEndingAsGiven",
                   "./sub/../liste.xls",
                   {},
                   1,
                   "",
                   "zeichenfluss-convert: ./sub/../liste.xls: Nur Dateien mit den Dateiendungen "
                   "\"csv\" und \"txt\" k\xC3\xB6nnen umgewandelt werden.\n",
                   {},
                   {{"liste.xls", "a"}}},

        // The filter: standard input to standard output, no file touched,
        // nothing kept back.
        OptionCase{"Filter", "-", kKunden, 0, kKundenUtf8, "", {}},
        OptionCase{"FilterKeepsNothingBack", "-", kSchon, 0, kSchonForced, "", {}},
        OptionCase{"FilterOfNothing", "-", std::string(), 0, "", "", {}},
        OptionCase{"FilterAfterDashDash", "-q -- -", std::string("a\rb"), 0, "a\r\nb\r\n", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// Windows' own habits: /? for the help; names that Windows gives to
// devices or to the streams of a file are no files, whatever they end in.
std::string WindowsName(const std::string& given, const std::string& name, bool device)
{
    // `given` is the source as typed and `name` the part that Windows reads differently. For
    // "sub\com1.csv" that is "com1.csv", without its folder. When the target is at fault, as with
    // -o aux.csv, the message still opens with the source "kunden.csv" and names "aux.csv" only in
    // the reason.
    return NotConverted(given, "Fehler 52: Der Name " + name +
                                   (device ? " bezeichnet unter Windows ein Ger\xC3\xA4t (CON, "
                                             "PRN, AUX, NUL, COM1 bis COM9, LPT1 bis LPT9, mit "
                                             "jeder Dateiendung), keine Datei. W\xC3\xA4hlen Sie "
                                             "einen anderen Namen."
                                           : " bezeichnet mit dem Doppelpunkt einen Datenstrom "
                                             "einer Datei, keine Datei. Geben Sie den Namen ohne "
                                             "Doppelpunkt an."));
}

// A second set of rows for the same test, told apart by its prefix. Convert() uses no shell on
// Windows, so the "$" and the backslashes in these names reach the converter as written.
// "com10.csv" marks the limit: a name with a number above nine is an ordinary file and is
// converted.
INSTANTIATE_TEST_SUITE_P(
    OnWindows, Options,
    testing::Values(
        OptionCase{
            "ConsoleDevice", "con.csv", {}, 1, "", WindowsName("con.csv", "con.csv", true), {}},
        OptionCase{"NullDevice", "NUL.txt", {}, 1, "", WindowsName("NUL.txt", "NUL.txt", true), {}},
        OptionCase{"SerialPort",
                   "sub\\com1.csv",
                   {},
                   1,
                   "",
                   WindowsName("sub\\com1.csv", "com1.csv", true),
                   {}},
        OptionCase{"PrinterPortWithTwoEndings",
                   "Lpt9.txt.CSV",
                   {},
                   1,
                   "",
                   WindowsName("Lpt9.txt.CSV", "Lpt9.txt.CSV", true),
                   {}},
        OptionCase{"NoDeviceBeyondNine",
                   "com10.csv",
                   {},
                   0,
                   "com10-utf8.csv\n",
                   "",
                   {{"com10-utf8.csv", kKundenUtf8}},
                   {{"com10.csv", kKunden}}},
        OptionCase{"DeviceAsTarget",
                   "-o aux.csv kunden.csv",
                   {},
                   1,
                   "",
                   WindowsName("kunden.csv", "aux.csv", true),
                   {}},
        OptionCase{"StreamOfAFile",
                   "kunden.csv::$DATA",
                   {},
                   1,
                   "",
                   WindowsName("kunden.csv::$DATA", "kunden.csv::$DATA", false),
                   {}},
        OptionCase{"NamedStream",
                   "kunden.csv:Zone.Identifier",
                   {},
                   1,
                   "",
                   WindowsName("kunden.csv:Zone.Identifier", "kunden.csv:Zone.Identifier", false),
                   {}},
        OptionCase{"StreamAsTarget",
                   "-o ziel.csv:geheim kunden.csv",
                   {},
                   1,
                   "",
                   WindowsName("kunden.csv", "ziel.csv:geheim", false),
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, SlashQuestionMarkGivesTheHelpOnWindows)
{
    // The long option is the reference here; its own content is checked in the test of the help
    // below.
    const Outcome help = Convert("--help");
    const Outcome slash = Convert("/?");
    EXPECT_EQ(slash.status, 0) << slash.err;
    EXPECT_EQ(slash.err, "");
    // Both texts come from the converter on the same system, so they are compared as they are,
    // without Lines().
    EXPECT_EQ(slash.out, help.out);
}
#endif

// Every option in the help, each with its short and its long name.
const char* const kOptionLines[] = {"-o, --output=ZIEL", "-q, --quiet", "-f, --force", "-h, --help",
                                    "-V, --version"};

// Compares each spelling with the text of --help rather than with a copy kept here, so a change in
// wording needs an edit only where one of the fixed phrases below is touched.
TEST_F(Cli, ShortAndLongHelpAndVersionAreTheSame)
{
    const Outcome help = Convert("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind() with position 0 can match at the very start only, so this tests for a prefix without
    // searching the rest of the text.
    EXPECT_EQ(help.out.rfind(Lines("Aufruf: zeichenfluss-convert [OPTION]... DATEI...\n"), 0), 0u)
        << help.out;
    for (const char* told : kOptionLines)
        EXPECT_NE(help.out.find(Lines(told)), std::string::npos) << told;
    // The phrases include the line break where the help wraps, so wrapping it anew breaks the
    // match even if the words stay. The literal is split after \xBC because the "b" that follows
    // is a hexadecimal digit and would be read as part of the escape.
    for (const char* told : {"0 alle Dateien umgewandelt", "2 falscher Aufruf",
                             "3 keine\nDatei misslungen, aber mindestens eine \xC3\xBC"
                             "bersprungen"})
        EXPECT_NE(help.out.find(Lines(told)), std::string::npos) << told;
#ifdef _WIN32
    // The console's events, not signals that Windows does not send.
    for (const char* told : {"Strg+C", "Strg+Untbr",
                             "Schlie\xC3\x9F"
                             "en\ndes Konsolenfensters",
                             "Abmelden", "Herunterfahren"})
        EXPECT_NE(help.out.find(Lines(told)), std::string::npos) << told;
    // The Windows help must not mention any signal name: a single "SIG" anywhere in it fails the
    // test.
    EXPECT_EQ(help.out.find("SIG"), std::string::npos) << help.out;
#else
    EXPECT_NE(help.out.find("SIGINT"), std::string::npos) << help.out;
#endif
    // A short option, a unique prefix of the long one, and a bundle with -q, which must not
    // silence the help.
    for (const char* shortHelp : {"-h", "--he", "-qh"}) {
        const Outcome r = Convert(shortHelp);
        EXPECT_EQ(r.status, 0) << shortHelp;
        EXPECT_EQ(r.out, help.out) << shortHelp;
    }

    // The GNU form: name, package and version; copyright; licence; warranty.
    const std::string version = Lines("zeichenfluss-convert (Zeichenfluss) " ZF_VERSION_SHOWN "\n"
                                      "Copyright (C) 2026 Talvena Software GmbH\n");
    // The same three kinds of spelling for the version, plus the full long name. Here too -q in
    // front must not suppress the output.
    for (const char* asked : {"--version", "-V", "--vers", "-qV"}) {
        const Outcome r = Convert(asked);
        EXPECT_EQ(r.status, 0) << asked;
        // Only the first two lines are fixed in full; of what follows, the next check asks for the
        // warranty phrase alone.
        EXPECT_EQ(r.out.rfind(version, 0), 0u) << asked << ": " << r.out;
        EXPECT_NE(r.out.find("KEINE GARANTIE"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << asked;
    }
}

#ifndef _WIN32
// Whether `text` holds `word` as a word of its own: not inside a longer
// option (-f in --force), with nothing but `ends` behind it.
bool HoldsWord(const std::string& text, const std::string& word, const std::string& ends)
{
    // Goes on one character behind each rejected match. In "--force, -f " the search for "-f"
    // first hits position 1, inside the long option, and then position 9, which counts.
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        // A minus in front means the match is the tail of a long option. This also works for roff
        // text: in "\-\-force" the characters before the inner "\-f" end in a minus.
        const bool alone = at == 0 || text[at - 1] != '-';
        const auto behind = at + word.size();
        // A character from `ends` has to follow, so a match that is the very end of the text does
        // not count.
        if (alone && behind < text.size() && ends.find(text[behind]) != std::string::npos)
            return true;
    }
    return false;
}

// The manual page and the documentation name every option of the help,
// and the manual pages' footers the version that --version gives.
TEST_F(Cli, ManualPageAndDocumentationAgreeWithTheHelp)
{
    // The files are read from DOCS_DIR, which the build defines; the README lies one folder above
    // it.
    const std::string manual = ReadFile(fs::path(DOCS_DIR) / "zeichenfluss-convert.1");
    const std::string usage = ReadFile(fs::path(DOCS_DIR) / "using.md");
    const std::string readme = ReadFile(fs::path(DOCS_DIR) / ".." / "README.md");
    // Each entry has the fixed form "-x, --name", with "=VALUE" behind it if the option takes one.
    // The two cuts below rely on that form, so an option without a short letter would not fit into
    // the list.
    for (const std::string line : kOptionLines) {
        const std::string letter = line.substr(0, 2);
        // The long name starts at index 4, behind "-o, ". For "-o, --output=ZIEL" the "=" is at
        // 12, which gives 8 characters, "--output". In "-q, --quiet" nothing is found, and the
        // huge count that results makes substr() take the rest of the string.
        const std::string name = line.substr(4, line.find_first_of("= ", 4) - 4);
        for (const std::string& spelt : {letter, name}) {
            std::string roff; // roff writes a minus as \-
            // "--output" becomes "\-\-output", the spelling to look for in the page's source.
            for (const char c : spelt)
                roff += c == '-' ? std::string("\\-") : std::string(1, c);
            // The backslash among the permitted ends allows for a roff escape right behind the
            // option, such as a change of font.
            EXPECT_TRUE(HoldsWord(manual, roff, " =\n\\")) << roff << " in the manual page";
            // The backtick in front ties the match to the start of a code span. Behind the option
            // the span may close, or a value may follow after a space or "=".
            EXPECT_TRUE(HoldsWord(usage, "`" + spelt, "` =")) << spelt << " in using.md";
            EXPECT_TRUE(HoldsWord(readme, "`" + spelt, "` =")) << spelt << " in README.md";
        }
    }
    for (const char* page : {"zeichenfluss.1", "zeichenfluss-convert.1"}) {
        const std::string text = ReadFile(fs::path(DOCS_DIR) / page);
        // The first line of a page has to be its title line, since the version is looked for there
        // and nowhere else.
        const std::string th = text.substr(0, text.find('\n'));
        EXPECT_NE(th.find("\"Zeichenfluss " ZF_VERSION_SHOWN "\""), std::string::npos)
            << page << ": " << th;
    }
}
#endif

// The filter gives byte for byte what the conversion of a file of the same
// bytes writes, also where a line, a CR LF or a character straddles the
// pieces it reads in.
class FilterContent : public Cli, public testing::WithParamInterface<linerules::LineRule> {};

// Converts the same bytes twice, once as a file and once through the filter. The file's result is
// checked against the row's expected target, the filter's against the file's result.
TEST_P(FilterContent, GivesWhatTheFileConversionWrites)
{
    const auto t = GetParam().Make();
    const std::string& source = t.source;
    WriteFile(dir / "quelle.csv", source);
    // --force is needed because a row's bytes may be valid UTF-8: as a file they could be kept
    // back with status 3, while the filter keeps nothing back.
    const Outcome file = Convert("--force -q quelle.csv");
    // Stops the test here on failure, as without a target there would be nothing to compare the
    // filter with.
    ASSERT_EQ(file.status, 0) << file.err;
    const std::string target = ReadFile(dir / "quelle-utf8.csv");
    // Removed before the filter runs, so that the listing at the end shows a file that the filter
    // itself had written.
    fs::remove(dir / "quelle-utf8.csv");
    // A plain comparison inside EXPECT_TRUE, with 200 bytes shown: EXPECT_EQ would print both
    // strings, and some rows hold megabytes.
    EXPECT_TRUE(target == t.target) << "file: " << ToHex(target.substr(0, 200));

    const Outcome filter = Convert("-", source);
    EXPECT_EQ(filter.status, 0) << filter.err;
    EXPECT_EQ(filter.err, "");
    EXPECT_TRUE(filter.out == target) << "filter: " << ToHex(filter.out.substr(0, 200))
                                      << "\nfile:   " << ToHex(target.substr(0, 200));
    EXPECT_EQ(testfiles::Listing(dir.path()), "quelle.csv\n") << "the filter writes no file";
}

std::vector<linerules::LineRule> FilterContents()
{
    auto rows = linerules::LineRules();
    // Rows before this index bring their own targets. Those added from here on leave the target
    // empty, and the loop at the end fills it, so new rows of that kind must come after this line.
    const std::size_t table = rows.size();
    // Around the 4 KiB pieces the filter reads, and the 64 KiB blocks it
    // writes: a CR last in a piece with its LF first in the next, and so on.
    for (const std::size_t at : {4095u, 4096u, 4097u, 65535u, 65536u}) {
        // `s` is `at` bytes long, so the CR behind it has the offset `at`. With 4095 it is the
        // last byte of the first 4 KiB piece and its LF the first of the next; with 4096 the CR
        // itself opens the second piece.
        std::string s(at, 'a');
        // This one byte becomes two in UTF-8, so the output runs a byte ahead of the input from
        // here on. With 65535 bytes in, the line has 65536 bytes out and its CR LF starts exactly
        // at the second 64 KiB block.
        s[at / 2] = '\xE4'; // ä
        rows.push_back({"CrLfAt" + std::to_string(at), s + "\r\n" + "b\r\n\r\nc", "", {}});
        // Here CR CR LF LF meets the boundary: a lone CR, then a CR LF pair, then a lone LF.
        // Pairing the first CR wrongly with what comes after the boundary would change the lines.
        rows.push_back({"CrAt" + std::to_string(at), s + "\r" + "\r\n\nd", "", {}});
    }
    // A line of 300 KiB, and 2 MiB of bytes of every kind in random order.
    rows.push_back({"LongLine", std::string(300 * 1024, '\x80') + "\r\nx", "", {}});
    // A fixed seed gives the same bytes in each run. The standard lays down the generator's
    // numbers, and they are used directly with %, not through a distribution, whose results may
    // differ between libraries.
    std::mt19937 random(19);
    std::string mixed(2 * 1024 * 1024, '\0');
    // An array of single characters has no terminator, so sizeof is 7 and the zero byte is in the
    // draw because it is listed. CR and LF are two of the seven, which makes blank lines and mixed
    // line ends frequent.
    const char kinds[] = {'\r', '\n', 'a', '\xFC', '\x80', '\0', ';'};
    for (char& c : mixed)
        c = kinds[random() % sizeof kinds];
    rows.push_back({"RandomBytes", mixed, "", {}});
    // Their targets as the model of the conversion gives them.
    for (auto it = rows.begin() + static_cast<std::ptrdiff_t>(table); it != rows.end(); ++it)
        it->target = fuzz::Model(reinterpret_cast<const std::uint8_t*>(it->source.data()),
                                 it->source.size());
    return rows;
}

// The row's name becomes the test's name, so the rows built above and those of the shared table
// must not repeat each other's names.
INSTANTIATE_TEST_SUITE_P(Table, FilterContent, testing::ValuesIn(FilterContents()),
                         [](const auto& info) { return info.param.name; });

#ifndef _WIN32
// A source on read-only media: -o puts its target elsewhere.
TEST_F(Cli, OutputConvertsASourceOnReadOnlyMedia)
{
    // Only "cd" becomes read-only; "aus" stays outside the mount, so it can take the target.
    fs::create_directory(dir / "cd");
    fs::create_directory(dir / "aus");
    // Has to be written before the mount, because nothing can be created in the folder afterwards.
    WriteFile(dir / "cd" / "kunden.csv", kKunden);
    // As a local variable it is destroyed before the fixture's `dir`, whose folder contains the
    // mount point.
    testfiles::Mount readOnly;
    if (std::string why; !readOnly.ReadOnlyBind(dir / "cd", why))
        GTEST_SKIP() << why;

    // Without -o the target would lie beside the source, on the read-only side, so this run has to
    // fail. It shows that the mount takes effect and that the second run succeeds because of -o.
    const Outcome beside = Convert("cd/kunden.csv");
    EXPECT_EQ(beside.status, 1);
    EXPECT_NE(beside.err.find("Die Zieldatei cd/kunden-utf8.csv kann nicht geschrieben werden, "
                              "weil der Datentr\xC3\xA4ger schreibgesch\xC3\xBCtzt ist"),
              std::string::npos)
        << beside.err;

    const Outcome elsewhere = Convert("-o aus/kunden.csv cd/kunden.csv");
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
    // A bare "\n" is enough, as this test is not built on Windows, the one system where kEol
    // differs.
    EXPECT_EQ(elsewhere.out, "aus/kunden.csv\n");
    EXPECT_EQ(ReadFile(dir / "aus" / "kunden.csv"), kKundenUtf8);
    EXPECT_EQ(ReadFile(dir / "cd" / "kunden.csv"), kKunden);
}
#endif

} // namespace
