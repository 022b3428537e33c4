// Faults of the real file system met by a conversion: each ends in a German
// message and leaves every file as it was, and a sound conversion after it
// succeeds. Run with unnamed new targets and with the named fallback.

#include "conversion/fileconverter.h"

#include "hostileinput.h"
#include "mounts.h"
#include "platform/files/files.h"
#include "snapshot.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using modToUTF8::ConvertToUTF8;
using modToUTF8::strTargetFile;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

// Ü Ä Ö ß eight times, CR LF: 34 bytes of source give 66 of target, so
// that the target takes several of the file services' write buffers.
const std::string kLine = hostileinput::Repeat("\xDC\xC4\xD6\xDF", 8) + "\r\n";
// The expected target line: the sixteen-bit pairs C3 xx stand for the single source bytes one by
// one, and the CR LF passes through unchanged.
const std::string kLineUtf8 = hostileinput::Repeat("\xC3\x9C\xC3\x84\xC3\x96\xC3\x9F", 8) + "\r\n";
// Makes a source of 340,000 bytes and a target of 660,000. DiskFull depends on these sizes: on its
// 1 MiB file system the target must not fit beside the filler, yet must fit once the filler is
// gone.
constexpr int kLines = 10000;
const std::string kOldTarget = "alter Inhalt\r\n";

// Declared ahead because the function pointers in FaultCase take the fixture, while the fixture
// takes FaultCase as its parameter.
class Faults;

struct FaultCase {
    const char* name;
    // Brings the fault about; returns a reason to skip, or nothing.
    std::optional<std::string> (*make)(Faults& t);
    int number;
    // Compared with the whole description, so any change of wording in a message must be made here
    // too.
    const char* text;
    // Takes the fault away again.
    void (*mend)(Faults& t);
    // Needed where mode bits are the fault, since root passes over them.
    bool asUser = false; // converts as an unprivileged user
    // The file the failure is about and what kept it, as the messages tell.
    platform::Subject about = platform::Subject::Unknown;
    // Checked together with `about`, and only in rows that set `about` to something other than
    // Unknown.
    platform::Cause why = platform::Cause::Other;
};

class Faults : public testing::TestWithParam<std::tuple<FaultCase, bool>> {
public:
    void SetUp() override
    {
        platform::UseUnnamedFiles(std::get<1>(GetParam()));
        fs::permissions(dir.path(), fs::perms::all); // open to "nobody"
        Place(dir.path());
    }
    void TearDown() override
    {
        // The setting outlives the test, so it goes back to true for the tests that follow, even
        // after a skip.
        platform::UseUnnamedFiles(true);
        EXPECT_EQ(platform::OpenHandleCount(), 0);
    }

    // Source and old target in `at`.
    void Place(const fs::path& at)
    {
        // SetUp calls this for the temporary folder; a row may call it again to move the test
        // elsewhere, as DiskFull does. The paths then name the new copies, while the first ones
        // stay behind and are still covered by the snapshots.
        folder = at;
        fs::create_directories(folder);
        source = folder / "kunden.csv";
        target = folder / "kunden-utf8.csv";
        WriteFile(source, Source());
        WriteFile(target, kOldTarget);
        // Set explicitly because the umask may have narrowed a folder just created.
        fs::permissions(folder, fs::perms::all);
    }

    static std::string Source() { return hostileinput::Repeat(kLine, kLines); }

    // The source as Place wrote it, in place of whatever stands under its
    // name.
    static void RestoreSource(Faults& t)
    {
        // Removing the name first matters: writing straight to it would go through a link into the
        // device, or wait on a FIFO. A name that is already gone is no error here.
        fs::remove(t.source);
        WriteFile(t.source, Source());
    }

    TempDir dir;
    // Declared after `dir`, so it is destroyed before the folder that holds its mount points.
    testfiles::Mount mount;
    fs::path folder, source, target;
};

// Rows that end after `mend` keep the defaults: no change of user, and no check of subject and
// cause.
const FaultCase kFaults[] = {
    {"DiskFull",
     [](Faults& t) -> std::optional<std::string> {
         std::string why;
         // Room for the source and a target of two buffers, not of ten.
         if (!t.mount.Tmpfs(t.dir / "klein", "size=1m", why))
             return why;
         t.Place(t.dir / "klein");
         // Source and filler take about 750,000 of 1,048,576 bytes, leaving some 299,000 for a
         // target of 660,000. Without the filler about 708,000 are free, enough for the second
         // conversion.
         WriteFile(t.folder / "fuellung", std::string(400 * 1024, 'f'));
         return {};
     },
     platform::errDiskFull, "Datenträger voll",
     [](Faults& t) { fs::remove(t.folder / "fuellung"); }, false, platform::Subject::Target,
     platform::Cause::DiskFull},
    {"ReadOnlyFolder",
     [](Faults& t) -> std::optional<std::string> {
         std::string why;
         if (!t.mount.ReadOnlyBind(t.folder, why))
             return why;
         return {};
     },
     platform::errPermissionDenied, "Schreibgeschützter Datenträger",
     [](Faults& t) { t.mount.Undo(); }, false, platform::Subject::Target,
     platform::Cause::WriteProtected},
    {"FolderWithoutWritePermission",
     [](Faults& t) -> std::optional<std::string> {
         // Others may still list and enter the folder, so the source can be reached and the fault
         // lies in creating files beside it.
         fs::permissions(t.folder, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
         return {};
     },
     platform::errPermissionDenied, "Zugriff verweigert",
     [](Faults& t) { fs::permissions(t.folder, fs::perms::all); }, true, platform::Subject::Target,
     platform::Cause::FolderDenied},
    {"TargetInUse",
     [](Faults& t) -> std::optional<std::string> {
         // A mount point cannot be renamed over, as a file another program
         // holds cannot be on Windows.
         std::string why;
         WriteFile(t.dir / "gehalten", kOldTarget);
         if (!t.mount.Bind(t.dir / "gehalten", t.target, why))
             return why;
         return {};
     },
     platform::errPermissionDenied, "Die Datei wird von einem anderen Programm verwendet.",
     [](Faults& t) { t.mount.Undo(); }, false, platform::Subject::Target, platform::Cause::InUse},
    {"TargetIsAFolder",
     [](Faults& t) -> std::optional<std::string> {
         fs::remove(t.target);
         fs::create_directory(t.target);
         // A folder with something in it cannot be replaced by a rename or removed as an empty
         // one, and the snapshot shows whether its content survived.
         WriteFile(t.target / "drin.csv", "bleibt");
         return {};
     },
     platform::errPathFileAccess, "Unter dem Namen der Zieldatei gibt es bereits einen Ordner.",
     [](Faults& t) { fs::remove_all(t.target); }},
    {"SourceIsAFolder",
     [](Faults& t) -> std::optional<std::string> {
         fs::remove(t.source);
         // Left empty, because RestoreSource uses fs::remove, which fails on a folder with
         // content.
         fs::create_directory(t.source);
         return {};
     },
     platform::errPathFileAccess, "Das ist ein Ordner, keine Datei.", Faults::RestoreSource},
    {"SourceIsAFifo",
     [](Faults& t) -> std::optional<std::string> {
         fs::remove(t.source);
         // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang
         // the test instead of failing.
         if (::mkfifo(t.source.c_str(), 0644) != 0)
             return std::string("mkfifo failed");
         return {};
     },
     platform::errPathFileAccess, "Das ist eine benannte Pipe (FIFO), keine gewöhnliche Datei.",
     Faults::RestoreSource},
    {"SourceIsADevice",
     [](Faults& t) -> std::optional<std::string> {
         fs::remove(t.source);
         fs::create_symlink("/dev/null", t.source);
         return {};
     },
     platform::errPathFileAccess, "Das ist ein Gerät, keine gewöhnliche Datei.",
     Faults::RestoreSource},
    {"SourceIsABrokenLink",
     [](Faults& t) -> std::optional<std::string> {
         // The real source is kept under another name; mending points the link at it, so the
         // second conversion reads its source through a working link.
         fs::rename(t.source, t.folder / "woanders.csv");
         fs::create_symlink("fehlt.csv", t.source);
         return {};
     },
     platform::errFileNotFound, "Datei nicht gefunden",
     [](Faults& t) {
         fs::remove(t.source);
         fs::create_symlink("woanders.csv", t.source);
     }},
    {"SourceIsUnreadable",
     [](Faults& t) -> std::optional<std::string> {
         fs::permissions(t.source, fs::perms::none);
         return {};
     },
     platform::errPermissionDenied, "Zugriff verweigert",
     [](Faults& t) { fs::permissions(t.source, fs::perms::owner_read | fs::perms::others_read); },
     true, platform::Subject::Source, platform::Cause::Denied},
    {"SourceDeleted",
     [](Faults& t) -> std::optional<std::string> {
         fs::remove(t.source);
         return {};
     },
     platform::errFileNotFound, "Datei nicht gefunden", Faults::RestoreSource},
};

TEST_P(Faults, EndInAMessageAndLeaveEveryFileAsItWas)
{
    const FaultCase& fault = std::get<0>(GetParam());
    // Runs before the target's path and the snapshot are taken, since it may move both files and
    // alters the folder itself.
    if (const auto why = fault.make(*this))
        GTEST_SKIP() << *why;
    strTargetFile = target;
    const auto before = testfiles::Snapshot(dir.path());
    {
        // Lives only as long as the conversion, so the snapshots are not taken with the reduced
        // rights.
        std::optional<testfiles::Unprivileged> asUser;
        if (fault.asUser)
            asUser.emplace();
        try {
            ConvertToUTF8(source);
            // Not a fatal failure, so that the test goes on to `mend` and the fault is taken away.
            ADD_FAILURE() << "the conversion did not fail";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.Number(), fault.number) << e.Description();
            EXPECT_EQ(e.Description(), fault.text);
            if (fault.about != platform::Subject::Unknown) {
                EXPECT_EQ(e.About(), fault.about);
                EXPECT_EQ(e.Why(), fault.why);
            }
        }
    }
    EXPECT_EQ(platform::OpenHandleCount(), 0) << "files left open";
    EXPECT_EQ(testfiles::Snapshot(dir.path()), before) << "a file changed, or one was left behind";
    EXPECT_EQ(strTargetFile, target);

    // Without the fault the same conversion succeeds.
    fault.mend(*this);
    // A fresh snapshot, because mending itself changes files, such as the filler it deletes.
    const auto mended = testfiles::Snapshot(dir.path());
    {
        std::optional<testfiles::Unprivileged> asUser;
        if (fault.asUser)
            asUser.emplace();
        ConvertToUTF8(source);
    }
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 660,000 bytes.
    EXPECT_TRUE(ReadFile(target) == hostileinput::Repeat(kLineUtf8, kLines));
    auto after = testfiles::Snapshot(dir.path());
    // The keys are paths relative to `dir`, for DiskFull "klein/kunden-utf8.csv". Erasing a key
    // that is absent does nothing, as in `expected` after TargetIsAFolder, where mending leaves no
    // target.
    after.erase(fs::relative(target, dir.path()).string());
    auto expected = mended;
    expected.erase(fs::relative(target, dir.path()).string());
    EXPECT_EQ(after, expected) << "only the target may change";
}

// Runs each row with both values of the flag, giving names such as DiskFull_Unnamed and
// DiskFull_Named.
INSTANTIATE_TEST_SUITE_P(Table, Faults,
                         testing::Combine(testing::ValuesIn(kFaults), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Unnamed" : "_Named");
                         });

} // namespace
#endif
