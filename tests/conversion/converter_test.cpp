/*
 * Runs ConvertToUTF8 on real files in a temporary folder and checks target bytes, folder contents,
 * error numbers and that the source is unchanged. The fixture presets a source path and the global
 * strTargetFile; a test may redirect either before it calls Convert, for a conversion that should
 * work, or Failing, for one that should throw. Parameterised fixtures derived from it repeat this
 * for line rules, for sizes around block and buffer limits, for unusual names and for targets that
 * are the source itself.
 */
#include "conversion/fileconverter.h"

#include "conversion/linecounter.h"
#include "conversion/sizes.h"
#include "conversion/targetname.h"
#include "hostileinput.h"
#include "linerules.h"
#include "platform/files/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using modToUTF8::ConvertToUTF8;
using modToUTF8::strTargetFile;
using testfiles::FromHex;
using testfiles::Listing;
using testfiles::ListingOf;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::ToHex;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

class Converter : public testing::Test {
protected:
    // strTargetFile is a global that tests change, so it is set afresh before each test.
    void SetUp() override
    {
        source = dir / "kunden.csv";
        strTargetFile = dir / "kunden-utf8.csv";
    }
    void TearDown() override { EXPECT_EQ(platform::OpenHandleCount(), 0); }

    // Writes the bytes to source, converts, and reads back whatever strTargetFile names at that
    // point. The check is an EXPECT because googletest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::string Convert(std::string_view bytes)
    {
        WriteFile(source, bytes);
        ConvertToUTF8(source);
        EXPECT_EQ(ReadFile(source), bytes) << "the source changed";
        return ReadFile(strTargetFile);
    }

    // Runs a conversion that must fail; returns its error number.
    int Failing()
    {
        // The source may be missing or a folder; only a regular file has bytes to compare
        // afterwards.
        const bool file = fs::is_regular_file(source);
        const std::string before = file ? ReadFile(source) : "";
        try {
            ConvertToUTF8(source);
        } catch (const platform::Error& e) {
            EXPECT_FALSE(e.Description().empty());
            // Checked in the handler, when the exception has already left ConvertToUTF8, so
            // whatever the conversion opened must be closed by then.
            EXPECT_EQ(platform::OpenHandleCount(), 0) << "files left open";
            if (file) {
                EXPECT_EQ(ReadFile(source), before) << "the source changed";
            }
            return e.Number();
        }
        // ADD_FAILURE records the failure without leaving the function, so a value still has to be
        // returned.
        ADD_FAILURE() << "the conversion did not fail";
        return 0;
    }

    TempDir dir;
    fs::path source;
};

// --- The target's format -------------------------------------------------

class Converts : public Converter, public testing::WithParamInterface<linerules::LineRule> {};

TEST_P(Converts, SourceBytesIntoTargetBytes)
{
    const auto t = GetParam().Make();
    const std::string got = Convert(t.source);
    // Stops the test on unequal sizes: std::mismatch below takes no end for the second range and
    // would read past a shorter target.
    ASSERT_EQ(got.size(), t.target.size());
    // EXPECT_TRUE keeps long contents out of the message, which is built only on failure and gives
    // the offset of the first differing byte.
    EXPECT_TRUE(got == t.target) << "first difference at byte "
                                 << std::mismatch(got.begin(), got.end(), t.target.begin()).first -
                                        got.begin();
}

INSTANTIATE_TEST_SUITE_P(Table, Converts, testing::ValuesIn(linerules::LineRules()),
                         [](const auto& info) { return info.param.name; });

// The new contents are far shorter than the 10000 old bytes, so a target that was not cut would
// show a tail of O. An empty source gives an empty target, without a CR LF added.
TEST_F(Converter, ReplacesAnExistingTargetWithoutOldBytes)
{
    WriteFile(strTargetFile, std::string(10000, 'O'));
    EXPECT_EQ(Convert("neu"), "neu\r\n");
    WriteFile(strTargetFile, "alter Inhalt");
    EXPECT_EQ(Convert(""), "");
}

// A leading dot hides a file on POSIX systems.
TEST_F(Converter, ReplacesAHiddenTargetTooWithoutOldBytes)
{
    strTargetFile = dir / ".kunden-utf8.csv";
    WriteFile(strTargetFile, std::string(10000, 'O'));
    EXPECT_EQ(Convert("a\r\nb"), "a\r\nb\r\n");
}

TEST_F(Converter, KeepsTheTargetPathAndLeavesNoTemporaryFile)
{
    const auto target = strTargetFile;
    Convert("x");
    EXPECT_EQ(strTargetFile, target);
    EXPECT_EQ(Listing(dir.path()), "kunden-utf8.csv\nkunden.csv\n");
}

// --- Sizes ---------------------------------------------------------------

class ManyBreaks : public Converter, public testing::WithParamInterface<int> {};

TEST_P(ManyBreaks, ConvertInFull)
{
    // Lone CRs: every one is a line break for the count and the reader.
    std::string src, expected;
    // Each pass adds 2 source bytes and 4 target bytes. With 120000 passes and the last line,
    // 240004 bytes become 480006.
    for (int i = 0; i < GetParam(); ++i) {
        src += "\xE4\r"; // ä CR
        expected += "\xC3\xA4\r\n";
    }
    // The last line has no break of its own and comes after all the others, so it is lost if the
    // count falls short.
    src += "Ende";
    expected += "Ende\r\n";
    EXPECT_EQ(Convert(src), expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, ManyBreaks, testing::Values(32767, 32768, 120000));

TEST_F(Converter, ConvertsAHundredThousandCrLfLines)
{
    std::string src, expected;
    for (int i = 0; i < 100000; ++i) {
        const std::string row = std::to_string(i) + ";M\xFCller;K\xF6ln";
        src += row + "\r\n";
        // Every tenth row is followed by a blank line that the target must not have: 110000 breaks
        // in the source become 100000 lines.
        if (i % 10 == 0)
            src += "\r\n";
        expected += std::to_string(i) + ";M\xC3\xBCller;K\xC3\xB6ln\r\n";
    }
    EXPECT_EQ(Convert(src), expected);
}

// Lines are read and encoded in pieces; their bytes must be those of the
// whole line, wherever a piece ends.
class LongLine : public Converter, public testing::WithParamInterface<std::size_t> {};

TEST_P(LongLine, ComesOutWhole)
{
    std::string line, expected;
    for (std::size_t i = 0; i < GetParam(); ++i) {
        // Each ß becomes two bytes, so positions in source and target drift apart along the line.
        // Where both rules apply, as at i = 1649, ß wins over LF, in the source and in the
        // expected text alike.
        const bool high = i % 97 == 0;
        line += high ? '\xDF' : (i % 50 == 49 ? '\n' : 'a'); // ß, LF inside the line
        expected += high ? "\xC3\x9F" : (i % 50 == 49 ? "\n" : "a");
    }
    // The long line comes once ended by CR LF and once by the end of the file. The short line
    // between them would show anything left over from the first.
    EXPECT_EQ(Convert(line + "\r\nx\r\n" + line), expected + "\r\nx\r\n" + expected + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongLine,
                         testing::Values(modToUTF8::kLineBlock - 1, modToUTF8::kLineBlock,
                                         modToUTF8::kLineBlock + 1, 2 * modToUTF8::kLineBlock,
                                         3 * 1024 * 1024 + 5));

// --- Seams -----------------------------------------------------------------

constexpr std::size_t kFileBuffer = platform::kBufferSize;

// The target is written through a buffer of the same size: a target that
// fills it exactly, or by one byte more or less, loses and doubles nothing.
class TargetSize : public Converter, public testing::WithParamInterface<std::size_t> {};

TEST_P(TargetSize, AroundTheWriteBuffer)
{
    // Rows of 12 characters and CR LF, then one line to hit the size.
    std::string src, expected;
    // A row adds 14 bytes to the source but 15 to the target, because ü takes two. For sizes above
    // 32 the loop leaves 18 to 32 bytes to fill.
    while (GetParam() - expected.size() > 32) {
        src += "10001;M\xFCller\r\n";
        expected += "10001;M\xC3\xBCller\r\n";
    }
    // Two bytes are kept for the final CR LF, which leaves 16 to 30 characters. The last line is
    // therefore never blank and the subtraction cannot wrap below zero.
    const std::size_t rest = GetParam() - expected.size() - 2;
    src += std::string(rest, 'x');
    expected += std::string(rest, 'x') + "\r\n";
    // Checks the test's own arithmetic, since a wrong size would miss the edge of the buffer.
    ASSERT_EQ(expected.size(), GetParam());
    EXPECT_TRUE(Convert(src) == expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, TargetSize,
                         testing::Values(kFileBuffer - 1, kFileBuffer, kFileBuffer + 1,
                                         2 * kFileBuffer));

// A run of CRs makes the counter's vectors all hits; any CR it missed
// would cut the lines after it off. The count adds up its 16 byte lanes
// after at most kCountLaneRun bytes, before a lane could overflow.
using modToUTF8::kCountLaneRun;

class CrRun : public Converter, public testing::WithParamInterface<std::size_t> {};

TEST_P(CrRun, LosesNoLineBehindIt)
{
    // Every CR in the run ends a blank line, and blank lines are dropped, so only the three lines
    // after it reach the target.
    std::string src = std::string(GetParam(), '\r');
    for (int i = 0; i < 3; ++i)
        src += "Zeile\r";
    EXPECT_EQ(Convert(src), "Zeile\r\nZeile\r\nZeile\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lengths, CrRun,
                         testing::Values(kCountLaneRun, kCountLaneRun + 1, kFileBuffer + 1));

// Names converted with the target name the program gives them.
class HostileName : public Converter, public testing::WithParamInterface<hostileinput::NameCase> {};

TEST_P(HostileName, ConvertsBesideItself)
{
    // Stops if the program would choose another target name than the table, as the rest would then
    // test the wrong pair.
    ASSERT_EQ(modToUTF8::TargetFileName<char>(GetParam().file), GetParam().target);
    source = dir / GetParam().file;
    strTargetFile = dir / GetParam().target;
    EXPECT_EQ(Convert("M\xFCller\r\n\r\nK\xF6ln"), "M\xC3\xBCller\r\nK\xC3\xB6ln\r\n");
    // Lists the whole folder, so a target written under an altered name, or any extra file, shows
    // up.
    EXPECT_EQ(Listing(dir.path()), ListingOf({GetParam().file, GetParam().target}));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileName, testing::ValuesIn(hostileinput::Names()),
                         [](const auto& info) { return info.param.name; });

// Every name length from ".csv" alone up to the longest name the folder
// takes; targets are 5 bytes longer, so the longest names fail.
TEST_F(Converter, ConvertsUpToTheLongestTargetName)
{
    const std::size_t max = hostileinput::NameMax(dir.path());
    for (std::size_t length = 4; length <= std::min(max, hostileinput::kNameMax); ++length) {
        SCOPED_TRACE(testing::Message()
                     << "a name of " << length << " bytes, the folder takes " << max);
        const std::string name = hostileinput::NameOfLength(length);
        const std::string target = *modToUTF8::TargetFileName<char>(name);
        // Applies where the name fits when counted in NameUnits but not in bytes. It comes before
        // the source is written, so there is nothing to remove.
        if (testfiles::NameUnits(target) <= max && target.size() > max && testfiles::UnderWine())
            continue; // Windows takes this name, Wine's host file system does not
        source = dir / name;
        strTargetFile = dir / target;
        WriteFile(source, "a\r\n\r\n\xE4");
        // For one-byte characters and a folder that takes 255, a source name of 250 bytes gives a
        // target of 255 and converts; one of 251 gives 256 and must fail.
        if (testfiles::NameUnits(target) > max) {
            try {
                ConvertToUTF8(source);
                ADD_FAILURE() << "a target name of " << target.size() << " bytes was written";
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.Number(), platform::errBadFileNameOrNumber);
                EXPECT_EQ(e.Description(), "Der Name der Zieldatei ist zu lang.");
            }
            EXPECT_EQ(Listing(dir.path()), ListingOf({name})) << "nothing is written";
        } else {
            ConvertToUTF8(source);
            EXPECT_EQ(ReadFile(strTargetFile), "a\r\n\xC3\xA4\r\n");
            EXPECT_EQ(Listing(dir.path()), ListingOf({name, target}));
        }
        std::error_code ec; // a name too long cannot even be removed
        // Both files go before the next length, because each listing expects only its own names.
        // The overload with an error code does not throw, so the loop goes on.
        fs::remove(source, ec);
        fs::remove(strTargetFile, ec);
    }
}

// --- Failures ------------------------------------------------------------

TEST_F(Converter, MissingSourceFailsAndWritesNothing)
{
    // No source was written, so the path from SetUp names nothing.
    EXPECT_EQ(Failing(), platform::errFileNotFound);
    EXPECT_EQ(Listing(dir.path()), "");
}

TEST_F(Converter, MissingTargetFolderFails)
{
    WriteFile(source, "a");
    strTargetFile = dir / "fehlt" / "kunden-utf8.csv";
    EXPECT_EQ(Failing(), platform::errPathNotFound);
    EXPECT_EQ(Listing(dir.path()), "kunden.csv\n");
}

TEST_F(Converter, SourceThatIsAFolderFails)
{
    source = dir / "ordner.csv";
    fs::create_directory(source);
    // Failing compares no bytes here, as the source is not a regular file.
    EXPECT_EQ(Failing(), platform::errPathFileAccess);
    EXPECT_FALSE(fs::exists(strTargetFile));
}

// make turns the target into another way to reach the source. The lambdas capture nothing, so they
// convert to plain function pointers.
struct SelfTarget {
    const char* name;
    void (*make)(const fs::path& source, const fs::path& target);
};

class TargetIsTheSource : public Converter, public testing::WithParamInterface<SelfTarget> {};

TEST_P(TargetIsTheSource, IsRefusedAndTheSourceKeepsItsBytes)
{
    WriteFile(source, "M\xFCller\r\n\r\nK\xF6ln");
    GetParam().make(source, strTargetFile);
    // GTEST_SKIP inside make returns only from that lambda, so the test has to see the skip and
    // leave by itself.
    if (IsSkipped())
        return;
    EXPECT_EQ(Failing(), platform::errPathFileAccess);
    // Failing compares with the bytes read after make ran; this compares with those first written,
    // so a change made while linking shows too.
    EXPECT_EQ(ReadFile(source), "M\xFCller\r\n\r\nK\xF6ln");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetIsTheSource,
    testing::Values(SelfTarget{"SamePath",
                               [](const fs::path& s, const fs::path&) { strTargetFile = s; }},
                    SelfTarget{"HardLink", [](const fs::path& s,
                                              const fs::path& t) { fs::create_hard_link(s, t); }},
                    SelfTarget{"SymbolicLink",
                               [](const fs::path& s, const fs::path& t) {
                                   if (!testfiles::MakeSymlink(s, t))
                                       GTEST_SKIP() << testfiles::kNoSymlinks;
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32 // file-size limits are POSIX
// A file-size limit makes the system refuse writes as a full disk would.
class FileSizeLimit {
public:
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignoring it first
    // makes the write fail with an error instead. Only the soft limit is lowered, because an
    // unprivileged process may raise that again up to the hard limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the old handler returns, so no write can meet the limit with the
    // default action in place.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(Converter, FullDiskLeavesNoPartialTarget)
{
    std::string src;
    // A row has 46 bytes in the source and 50 in the target, so the full target would be 2000000
    // bytes, well over the limit of 524288. The literal is split after \xDF because the following
    // e would be read as another hex digit.
    for (int i = 0; i < 40000; ++i)
        src += "10001;M\xFCller;J\xFCrgen;Hauptstra\xDF"
               "e 5;50667;K\xF6ln\r\n";
    WriteFile(source, src);
    // A second file shows that clearing up after the failure removes the partial target and
    // nothing else.
    WriteFile(dir / "andere.csv", "bleibt");
    int number = 0;
    {
        // The limit holds for the whole process, so its scope covers the conversion alone; the
        // source is written before it and the results are checked after it.
        FileSizeLimit limit(512 * 1024);
        number = Failing();
    }
    EXPECT_EQ(number, platform::errDiskFull);
    EXPECT_EQ(Listing(dir.path()), "andere.csv\nkunden.csv\n");
}
#endif

} // namespace
