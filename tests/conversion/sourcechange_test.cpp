// A source that changes while it is converted is refused, and the old target
// stays; one whose length the system reports wrongly is read to its end.

#include "conversion/fileconverter.h"

#include "conversion/linecounter.h"
#include "conversion/messages.h"
#include "platform/files/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#ifndef _WIN32
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using modToUTF8::ConvertToUTF8;
using modToUTF8::Stage;
using modToUTF8::strTargetFile;
using testfiles::Listing;
using testfiles::ListingOf;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

using namespace std::string_literals;

namespace {

using testfiles::PrintTo;

// M<u-umlaut>ller;K<o-umlaut>ln, CR LF, many times: more than one read buffer, so
// that the conversion pass is still reading when the change comes.
const std::string kRecord = "M\xFCller;K\xF6ln\r\n";
constexpr int kRecords = 60000;
const std::string kOldTarget = "alter Inhalt\r\n";

std::string Records(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += kRecord;
    return s;
}

struct ChangeCase {
    const char* name;
    Stage when;
    // Changes the file at `source`.
    void (*change)(const fs::path& source);
    bool refused; // else the file as it was opened is converted
};

void Append(const fs::path& source)
{
    std::ofstream(source, std::ios::binary | std::ios::app) << "neu;Zeile\r\n";
}

// Same length, new bytes, saved a second later, as an editor would.
void Rewrite(const fs::path& source)
{
    std::string bytes = ReadFile(source);
    bytes[0] = 'X';
    const auto written = fs::last_write_time(source);
    WriteFile(source, bytes);
    fs::last_write_time(source, written + std::chrono::seconds(1));
}

// One byte near the end changed in place, the write time put back: length
// and times stay as they were, only the bytes tell. Near the end, so that
// the conversion pass has not yet read it at its first stage.
void EditInPlace(const fs::path& source)
{
    const auto written = fs::last_write_time(source);
    {
        std::fstream f(source, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(-5, std::ios::end);
        f.put('X');
    }
    fs::last_write_time(source, written);
}

void Truncate(const fs::path& source)
{
    fs::resize_file(source, kRecord.size());
}

// Another file takes the source's name.
void Replace(const fs::path& source)
{
    const fs::path other = source.parent_path() / "anders.tmp";
    WriteFile(other, Records(3));
    fs::rename(other, source);
}

const ChangeCase kChanges[] = {
    {"AppendedAfterTheCount", Stage::Counted, Append, true},
    {"AppendedWhileConverting", Stage::FirstPass, Append, true},
    {"RewrittenAfterTheCount", Stage::Counted, Rewrite, true},
    {"RewrittenWhileConverting", Stage::FirstPass, Rewrite, true},
    {"EditedInPlaceAfterTheCount", Stage::Counted, EditInPlace, true},
    {"EditedInPlaceWhileConverting", Stage::FirstPass, EditInPlace, true},
    {"TruncatedAfterTheCount", Stage::Counted, Truncate, true},
    {"ReplacedAfterTheCount", Stage::Counted, Replace, true},
#ifndef _WIN32
    // The open file stays the one counted: it is converted as it was.
    {"ReplacedWhileConverting", Stage::FirstPass, Replace, false},
#endif
};

class SourceChange : public testing::TestWithParam<std::tuple<ChangeCase, bool>> {
protected:
    void SetUp() override { platform::UseUnnamedFiles(std::get<1>(GetParam())); }
    void TearDown() override
    {
        modToUTF8::SetStageHook({});
        platform::UseUnnamedFiles(true);
        EXPECT_EQ(platform::OpenHandleCount(), 0);
    }

    TempDir dir;
};

TEST_P(SourceChange, IsRefusedAndKeepsTheOldTarget)
{
    const ChangeCase& c = std::get<0>(GetParam());
    const fs::path source = dir / "kunden.csv";
    strTargetFile = dir / "kunden-utf8.csv";
    // About 760 KiB: more than the file services' buffer, so that the
    // conversion pass has bytes left to read at its first stage.
    const std::string original = Records(kRecords);
    WriteFile(source, original);
    WriteFile(strTargetFile, kOldTarget);
    modToUTF8::SetStageHook([&](Stage stage) {
        if (stage == c.when)
            c.change(source);
    });

    if (!c.refused) {
        ConvertToUTF8(source);
        std::string expected;
        for (int i = 0; i < kRecords; ++i)
            expected += "M\xC3\xBCller;K\xC3\xB6ln\r\n";
        EXPECT_EQ(ReadFile(strTargetFile), expected);
        return;
    }
    try {
        ConvertToUTF8(source);
        FAIL() << "the changed source was converted";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.Number(), platform::errPathFileAccess);
        EXPECT_EQ(e.Description(), modToUTF8::kSourceChanged);
    }
    EXPECT_EQ(ReadFile(strTargetFile), kOldTarget);
    EXPECT_EQ(Listing(dir.path()), ListingOf({"kunden-utf8.csv", "kunden.csv"}))
        << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Table, SourceChange,
                         testing::Combine(testing::ValuesIn(kChanges), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Unnamed" : "_Named");
                         });

TEST(SourceChangeCheck, AnUnchangedSourceConvertsAsBefore)
{
    TempDir dir;
    const fs::path source = dir / "kunden.csv";
    strTargetFile = dir / "kunden-utf8.csv";
    WriteFile(source, "a\r\n\r\nb");
    int stages = 0;
    modToUTF8::SetStageHook([&](Stage) { ++stages; });
    ConvertToUTF8(source);
    modToUTF8::SetStageHook({});
    EXPECT_EQ(stages, 2);
    EXPECT_EQ(ReadFile(strTargetFile), "a\r\nb\r\n");
}

// The caller's word after the count (a question to the user) comes before
// anything is written: No leaves the old target, and a source that changes
// while the user thinks is refused as any other change.
TEST(SourceChangeCheck, TheCallerDecidesAfterTheCountBeforeAnythingIsWritten)
{
    TempDir dir;
    const fs::path source = dir / "kunden.csv";
    strTargetFile = dir / "kunden-utf8.csv";
    WriteFile(source, "a\nb\r\nc\n"); // a LF b CR LF c LF
    WriteFile(strTargetFile, kOldTarget);

    modToUTF8::LineBreaks seen{-1, -1};
    EXPECT_FALSE(ConvertToUTF8(source, [&](const modToUTF8::LineBreaks& breaks) {
        seen = breaks;
        return false;
    }));
    EXPECT_EQ(seen.crs, 1);
    EXPECT_EQ(seen.lfs, 3);
    EXPECT_EQ(ReadFile(strTargetFile), kOldTarget);
    EXPECT_EQ(Listing(dir.path()), ListingOf({"kunden-utf8.csv", "kunden.csv"}));
    EXPECT_EQ(platform::OpenHandleCount(), 0);

    try {
        ConvertToUTF8(source, [&](const modToUTF8::LineBreaks&) {
            Append(source);
            return true;
        });
        FAIL() << "the source changed during the question was converted";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.Description(), modToUTF8::kSourceChanged);
    }
    EXPECT_EQ(ReadFile(strTargetFile), kOldTarget);
    EXPECT_EQ(Listing(dir.path()), ListingOf({"kunden-utf8.csv", "kunden.csv"}));

    EXPECT_TRUE(ConvertToUTF8(source, [](const modToUTF8::LineBreaks&) { return true; }));
    EXPECT_EQ(ReadFile(strTargetFile), "a\nb\r\nc\nneu;Zeile\r\n");
}

#ifdef __linux__
// A process's command line reads as its arguments, NUL-separated, from a
// file whose length the system reports as 0: a file system that reports the
// length wrongly, in the small.
class ReportedLength : public testing::Test {
protected:
    void SetUp() override
    {
        char sh[] = "/bin/sh", c[] = "-c", script[] = "sleep 30";
        char arg0[] = "eins\r\nM\xFC"
                      "ller\rzwei\r\n\r\ndrei";
        char* argv[] = {sh, c, script, arg0, nullptr};
        // In a group of its own, so that its sleep goes with it.
        posix_spawnattr_t attr;
        ::posix_spawnattr_init(&attr);
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attr, 0);
        const int spawned = ::posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
        ::posix_spawnattr_destroy(&attr);
        ASSERT_EQ(spawned, 0);
        cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
        ASSERT_EQ(platform::FileLength(cmdline), 0) << "the system reports the length here";
        // The child's command line is its own once it has started.
        for (int i = 0; i < 1000 && ReadFile(cmdline).find("drei") == std::string::npos; ++i)
            ::usleep(1000);
    }
    void TearDown() override
    {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t pid = 0;
    fs::path cmdline;
};

TEST_F(ReportedLength, CountsEveryBreakToTheEnd)
{
    for (const int method : {modToUTF8::CountChunked, modToUTF8::CountSplit})
        EXPECT_EQ(modToUTF8::CountLines(cmdline, method), method == modToUTF8::CountChunked ? 4 : 3)
            << "method " << method;
}

TEST_F(ReportedLength, ConvertsEveryLine)
{
    TempDir dir;
    strTargetFile = dir / "cmdline-utf8.txt";
    ConvertToUTF8(cmdline);
    EXPECT_EQ(ReadFile(strTargetFile), "/bin/sh\0-c\0sleep 30\0eins\r\n"
                                       "M\xC3\xBCller\r\n"
                                       "zwei\r\n"
                                       "drei\0\r\n"s);
}
#endif

} // namespace
