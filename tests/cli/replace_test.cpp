// What a conversion does to the files around its target, through the
// command-line converter, as root and with a second user: who may read the
// new target, targets that are no files, a target that is the source under
// another spelling, faults after the rename, runs killed before it, folders
// where nothing may be renamed. Each row checks the source, the old target
// and what is left in the folder byte for byte.

#include "mounts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testfiles::Listing;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

// A second user and a team group of hers, by number: no account needed.
constexpr uid_t kSecondUser = 4242;
constexpr gid_t kTeam = 4243;

const std::string kSource = "Kundennr;Name\r\n10001;M\xFCller\r\n\r\n10002;Gr\xF6\xDF"
                            "e\r\n";
const std::string kConverted = "Kundennr;Name\r\n10001;M\xC3\xBCller\r\n10002;Gr\xC3\xB6\xC3\x9F"
                               "e\r\n";
const std::string kOldTarget = "alter Inhalt\r\n";

std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The exit status of a shell command, 128 + the signal where one ended it.
int Shell(const std::string& cmd)
{
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Why strace cannot inject faults here, or nothing.
std::optional<std::string> NoStrace()
{
    static const int status = Shell("strace -qq -o /dev/null true >/dev/null 2>&1");
    if (status != 0)
        return std::string("strace is missing or may not trace here");
    return {};
}

// What the second user (in the team group) reads of `p`; nothing where she
// may not. Needs root.
std::optional<std::string> ReadAsSecondUser(const fs::path& p)
{
    const fs::path out = p.parent_path().parent_path() / "gelesen";
    const int status = Shell("setpriv --reuid=" + std::to_string(kSecondUser) + " --regid=" +
                             std::to_string(kSecondUser) + " --groups=" + std::to_string(kTeam) +
                             " cat " + Quoted(p) + " >" + Quoted(out) + " 2>/dev/null");
    std::string read = ReadFile(out);
    fs::remove(out);
    if (status != 0)
        return {};
    return read;
}

class Replace;

// What a row expects to find in the target afterwards.
enum class Left { New, Old, Untouched };

struct ReplaceCase {
    const char* name;
    // Sets the folder up; a reason to skip, or nothing.
    std::optional<std::string> (*make)(Replace& t);
    const char* args;   // after the converter's name
    const char* inject; // strace's fault, or nullptr
    int status;
    const char* err; // standard error holds this ("" for nothing at all, nullptr: not looked at)
    Left left;
    bool asNobody = false; // run as the user "nobody" instead of root
};

class Replace : public testing::TestWithParam<ReplaceCase> {
public:
    void SetUp() override
    {
        fs::permissions(dir.path(), fs::perms::all);
        Place(dir / "ordner");
    }
    void TearDown() override
    {
        if (appendOnly)
            Shell("chattr -a " + Quoted(folder.string()) + " 2>/dev/null");
        mount.Undo();
        if (!loop.empty())
            Shell("losetup -d " + loop + " 2>/dev/null");
    }

    void Place(const fs::path& at)
    {
        folder = at;
        fs::create_directories(folder);
        std::error_code ec; // a stick's file system may keep no rights
        fs::permissions(folder, fs::perms::all, ec);
        source = folder / "kunden.csv";
        target = folder / "kunden-utf8.csv";
        WriteFile(source, kSource);
        WriteFile(target, kOldTarget);
    }

    // The source private to root, the old target the second user's, in a
    // folder of `mode` and group `group`.
    std::optional<std::string> Shared(mode_t mode, gid_t group, mode_t oldMode)
    {
        if (::geteuid() != 0)
            return "needs root to act as a second user";
        if (Shell("command -v setpriv >/dev/null") != 0)
            return "setpriv is missing";
        EXPECT_EQ(::chown(folder.c_str(), 0, group), 0);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        EXPECT_EQ(::chmod(source.c_str(), 0600), 0);
        fs::remove(target);
        WriteFile(target, "");
        EXPECT_EQ(::chown(target.c_str(), kSecondUser, group), 0);
        EXPECT_EQ(::chmod(target.c_str(), oldMode), 0);
        oldTarget = "";
        return {};
    }

    // A stick's file system: an image of `kind` made by `mkfs`, mounted
    // through the FUSE driver `driver` (its mount command before device
    // and folder) on a loop device; the folder is its top.
    std::optional<std::string> Stick(const std::string& kind, const std::string& mkfs,
                                     const std::string& driver, const std::string& packages)
    {
        if (::geteuid() != 0)
            return "mounting a " + kind + " image needs root";
        const std::string tool = driver.substr(0, driver.find(' '));
        if (Shell("command -v " + mkfs + " " + tool + " losetup >/dev/null") != 0)
            return mkfs + " or " + tool + " is missing (" + packages + ")";
        if (!fs::exists("/dev/fuse"))
            return "no /dev/fuse";
        const fs::path image = dir / "stick.img";
        const fs::path out = dir / "loop";
        if (Shell("truncate -s 16M " + Quoted(image) + " && " + mkfs + " " + Quoted(image) +
                  " >/dev/null && losetup -f --show " + Quoted(image) + " >" + Quoted(out)) != 0)
            return "no loop device for the image";
        loop = ReadFile(out);
        while (!loop.empty() && loop.back() == '\n')
            loop.pop_back();
        const fs::path at = dir / "stick";
        fs::create_directories(at);
        if (Shell(driver + " " + loop + " " + Quoted(at) + " >/dev/null 2>&1") != 0)
            return tool + " failed";
        mount.Adopt(at);
        Place(at);
        return {};
    }
    // exFAT, as most USB sticks have it.
    std::optional<std::string> ExFat()
    {
        return Stick("exFAT", "mkfs.exfat", "mount.exfat-fuse -o allow_other",
                     "exfatprogs, exfat-fuse");
    }

    TempDir dir;
    testfiles::Mount mount;
    std::string loop;
    bool appendOnly = false;
    fs::path folder, source, target;
    std::string oldTarget = kOldTarget;
};

std::string Temporaries(const fs::path& folder)
{
    std::string found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".zf"))
            found += e.path().filename().string() + " ";
    return found;
}

TEST_P(Replace, KeepsEveryFileWholeAndGivesNobodyMore)
{
    const ReplaceCase& c = GetParam();
    if (const auto why = c.make(*this))
        GTEST_SKIP() << *why;
    if (c.inject)
        if (const auto why = NoStrace())
            GTEST_SKIP() << *why;
    struct stat targetBefore {};
    ::lstat(target.c_str(), &targetBefore);
    const fs::path err = dir / "fehler";
    // The leak checker cannot work under a tracer.
    const std::string strace = c.inject ? "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace "
                                          "-qq -f -o /dev/null -e inject=" +
                                              std::string(c.inject) + " "
                                        : "";
    const std::string user =
        c.asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const int status = Shell("cd " + Quoted(folder) + " && " + strace + user + "'" CONVERTER "' " +
                             c.args + " >/dev/null 2>" + Quoted(err));
    const std::string said = ReadFile(err);
    EXPECT_EQ(status, c.status) << said;
    if (c.err && *c.err) {
        EXPECT_NE(said.find(c.err), std::string::npos) << said;
    } else if (c.err) {
        EXPECT_EQ(said, "");
    }
    EXPECT_EQ(ReadFile(source), kSource) << "the source changed";
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    switch (c.left) {
    case Left::New:
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_TRUE(ReadFile(target) == kConverted) << testfiles::ToHex(ReadFile(target));
        // Nobody reads the new target who could not read the source.
        if (::geteuid() == 0 && ReadAsSecondUser(target)) {
            EXPECT_TRUE(ReadAsSecondUser(source).has_value())
                << "the second user reads the target: mode " << std::oct << (st.st_mode & 07777)
                << ", owner " << std::dec << st.st_uid << ", group " << st.st_gid;
        }
        break;
    case Left::Old:
        EXPECT_TRUE(ReadFile(target) == oldTarget) << "the old target changed";
        break;
    case Left::Untouched:
        EXPECT_EQ(st.st_mode, targetBefore.st_mode) << "what the target named was replaced";
        EXPECT_EQ(st.st_ino, targetBefore.st_ino);
        EXPECT_EQ(st.st_rdev, targetBefore.st_rdev);
        break;
    }
    if (c.status == 128 + SIGKILL) {
        // Killed with its file named: the next run removes it.
        EXPECT_NE(Temporaries(folder), "") << "the kill came too late to test anything";
        const int again = Shell("cd " + Quoted(folder) + " && '" CONVERTER "' " + c.args +
                                " >/dev/null 2>" + Quoted(err));
        EXPECT_EQ(again, 0) << ReadFile(err);
        EXPECT_TRUE(ReadFile(target) == kConverted);
    }
    EXPECT_EQ(Temporaries(folder), "") << "a temporary file was left";
}

std::optional<std::string> Plain(Replace&)
{
    return {};
}

const std::string kMayNotBeOnDisk = "zeichenfluss-convert: Warnung: Die Zieldatei ";

INSTANTIATE_TEST_SUITE_P(
    Table, Replace,
    testing::Values(
        ReplaceCase{"SharedStickyFolderWithTheSecondUsersEmptyTarget",
                    [](Replace& t) { return t.Shared(01777, 0, 0666); }, "kunden.csv", nullptr, 0,
                    "", Left::New},
        ReplaceCase{"TeamFolderWithTheSecondUsersEmptyTarget",
                    [](Replace& t) { return t.Shared(02770, kTeam, 0660); }, "kunden.csv", nullptr,
                    0, "", Left::New},
        ReplaceCase{"TeamFolderSourceTheTeamMayRead",
                    [](Replace& t) {
                        auto why = t.Shared(02770, kTeam, 0660);
                        EXPECT_EQ(::chown(t.source.c_str(), 0, kTeam), 0);
                        ::chmod(t.source.c_str(), 0640);
                        return why;
                    },
                    "kunden.csv", nullptr, 0, "", Left::New},
        ReplaceCase{"OldTargetALinkToTheSecondUsersFile",
                    [](Replace& t) -> std::optional<std::string> {
                        auto why = t.Shared(01777, 0, 0666);
                        if (why)
                            return why;
                        const fs::path theirs = t.folder / "ihre.csv";
                        WriteFile(theirs, kOldTarget);
                        EXPECT_EQ(::chown(theirs.c_str(), kSecondUser, kSecondUser), 0);
                        fs::remove(t.target);
                        fs::create_symlink("ihre.csv", t.target);
                        return {};
                    },
                    "--force kunden.csv", nullptr, 0, "", Left::New},
        ReplaceCase{"StickyFolderAnotherUsersOldTarget",
                    [](Replace& t) -> std::optional<std::string> {
                        auto why = t.Shared(01777, 0, 0666);
                        ::chmod(t.source.c_str(), 0644);
                        return why;
                    },
                    "kunden.csv", nullptr, 1, "geh\xC3\xB6rt einem anderen Benutzer", Left::Old,
                    true},
        ReplaceCase{"OntoADeviceNode",
                    [](Replace& t) -> std::optional<std::string> {
                        if (::geteuid() != 0)
                            return "making a device node needs root";
                        fs::remove(t.target);
                        if (::mknod(t.target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                            return "no device nodes here";
                        return {};
                    },
                    "-o kunden-utf8.csv kunden.csv", nullptr, 1, "ist ein Ger\xC3\xA4t",
                    Left::Untouched},
        ReplaceCase{"OntoAFifo",
                    [](Replace& t) -> std::optional<std::string> {
                        fs::remove(t.target);
                        if (::mkfifo(t.target.c_str(), 0666) != 0)
                            return "no FIFOs here";
                        return {};
                    },
                    "-o kunden-utf8.csv kunden.csv", nullptr, 1, "benannte Pipe", Left::Untouched},
        ReplaceCase{"ExFatTheSourceInCapitals", [](Replace& t) { return t.ExFat(); },
                    "-o KUNDEN.CSV kunden.csv", nullptr, 1, "dieselbe Datei", Left::Old},
        ReplaceCase{"ExFatRightsRefused", [](Replace& t) { return t.ExFat(); }, "kunden.csv",
                    "fchmod:error=ENOSYS", 0, "", Left::New},
        ReplaceCase{"ExFatKilledBeforeTheRename", [](Replace& t) { return t.ExFat(); },
                    "kunden.csv", "rename,renameat,renameat2:signal=SIGKILL", 128 + SIGKILL,
                    nullptr, Left::Old},
        // Its driver keeps no rights at all: fchmod gives ENOSYS.
        ReplaceCase{"FatThroughFusefat",
                    [](Replace& t) {
                        return t.Stick("FAT", "mkfs.vfat", "fusefat -o rw+,allow_other",
                                       "dosfstools, fusefat");
                    },
                    "kunden.csv", nullptr, 0, "", Left::New},
        ReplaceCase{"FolderSyncFailsWithEIO", Plain, "kunden.csv", "fsync:error=EIO", 0,
                    kMayNotBeOnDisk.c_str(), Left::New},
        ReplaceCase{"FolderSyncFailsWithENOSPC", Plain, "kunden.csv", "fsync:error=ENOSPC", 0,
                    kMayNotBeOnDisk.c_str(), Left::New},
        ReplaceCase{"FolderSyncInterrupted", Plain, "kunden.csv", "fsync:error=EINTR:when=1", 0, "",
                    Left::New},
        ReplaceCase{"RightsRefusedWhereTheyAreKept", Plain, "kunden.csv", "fchmod:error=ENOSYS", 1,
                    "konnte nicht geschrieben werden. Fehler 445", Left::Old},
        ReplaceCase{"OwnerRefusedWhereItIsKept",
                    [](Replace& t) -> std::optional<std::string> {
                        if (::geteuid() != 0)
                            return "needs root to give the files another owner";
                        EXPECT_EQ(::chown(t.source.c_str(), kSecondUser, kSecondUser), 0);
                        EXPECT_EQ(::chown(t.target.c_str(), kSecondUser, kSecondUser), 0);
                        return {};
                    },
                    "kunden.csv", "fchown:error=ENOSYS", 0, "", Left::New},
        ReplaceCase{"KilledBetweenNamingAndRenaming", Plain, "kunden.csv",
                    "rename,renameat,renameat2:signal=SIGKILL", 128 + SIGKILL, nullptr, Left::Old},
        ReplaceCase{"AppendOnlyFolder",
                    [](Replace& t) -> std::optional<std::string> {
                        if (Shell("chattr +a " + Quoted(t.folder.string()) + " 2>/dev/null") != 0)
                            return "chattr +a is refused here (not root, or no such attribute)";
                        t.appendOnly = true;
                        return {};
                    },
                    "kunden.csv", nullptr, 1, "nur hinzugef\xC3\xBCgt", Left::Old}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
#endif
