// Who may read a new target: the old target's rights, never more than the
// source's, and its owner, group and access list where the process may
// keep them. Run with unnamed new targets and with the named fallback.

#include "conversion/fileconverter.h"

#include "filemodes.h"
#include "platform/files/files.h"
#include "smallconversion.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using modToUTF8::ConvertToUTF8;
using modToUTF8::strTargetFile;
using testfiles::Listing;
using testfiles::ModeOf;
using testfiles::Octal;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

constexpr const char* kAccessList = "system.posix_acl_access";

// The access list in the system's form; empty where there is none.
std::string AccessList(const fs::path& p)
{
    std::string acl(256, '\0');
    const ssize_t n = ::getxattr(p.c_str(), kAccessList, acl.data(), acl.size());
    acl.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return acl;
}

// Runs setfacl; false when it is missing or the file system keeps no lists.
bool SetFacl(const std::string& entries, const fs::path& p)
{
    const std::string cmd = "setfacl -m '" + entries + "' '" + p.string() + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

// The umask for one test.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

class Rights : public testing::Test {
protected:
    void SetUp() override
    {
        fs::permissions(dir.path(), fs::perms::all); // open to "nobody"
        source = dir / "kunden.csv";
        target = dir / "kunden-utf8.csv";
        strTargetFile = target;
        WriteFile(source, testfiles::kSmallSource);
    }
    void TearDown() override
    {
        platform::UseUnnamedFiles(true);
        EXPECT_EQ(platform::OpenHandleCount(), 0);
    }

    // Converts and checks what holds whatever the rights: the target's
    // bytes, the source as it was, no file left behind.
    void Convert()
    {
        const mode_t sourceMode = ModeOf(source);
        ConvertToUTF8(source);
        testfiles::ExpectConvertedAndSourceKept(source, target, sourceMode);
        EXPECT_EQ(Listing(dir.path()), "kunden-utf8.csv\nkunden.csv\n");
    }

    TempDir dir;
    fs::path source, target;
};

struct ModeCase {
    const char* name;
    mode_t source;
    mode_t old; // 0: no old target
    mode_t umask;
    mode_t expected;
};

class TargetMode : public Rights, public testing::WithParamInterface<std::tuple<ModeCase, bool>> {};

TEST_P(TargetMode, IsTheOldTargetsNarrowedToTheSourcesOrTheSourcesUnderTheUmask)
{
    const auto& [c, unnamed] = GetParam();
    platform::UseUnnamedFiles(unnamed);
    const Umask mask(c.umask);
    ::chmod(source.c_str(), c.source);
    if (c.old != 0) {
        WriteFile(target, std::string(5000, 'O'));
        ::chmod(target.c_str(), c.old);
    }
    Convert();
    EXPECT_EQ(Octal(ModeOf(target)), Octal(c.expected));
}

// A target is never open to more people than its source, and an old
// target's narrower rights stay; the umask narrows only a new target.
constexpr ModeCase kModes[] = {
    {"Source0600_NoOld", 0600, 0, 022, 0600},
    {"Source0600_Old0600", 0600, 0600, 022, 0600},
    {"Source0600_Old0640", 0600, 0640, 022, 0600},
    {"Source0600_Old0755", 0600, 0755, 022, 0600},
    {"Source0640_NoOld", 0640, 0, 022, 0640},
    {"Source0640_Old0600", 0640, 0600, 022, 0600},
    {"Source0640_Old0640", 0640, 0640, 022, 0640},
    {"Source0640_Old0755", 0640, 0755, 022, 0640},
    {"Source0755_NoOld", 0755, 0, 022, 0755},
    {"Source0755_Old0600", 0755, 0600, 022, 0600},
    {"Source0755_Old0640", 0755, 0640, 022, 0640},
    {"Source0755_Old0755", 0755, 0755, 022, 0755},
    {"Source0755_NoOld_Umask077", 0755, 0, 077, 0700},
    {"Source0666_NoOld_Umask002", 0666, 0, 002, 0664},
    {"Source0640_Old0640_Umask077", 0640, 0640, 077, 0640},
    {"Source0644_ReadOnlyOld0444", 0644, 0444, 022, 0444},
};

INSTANTIATE_TEST_SUITE_P(Table, TargetMode,
                         testing::Combine(testing::ValuesIn(kModes), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Unnamed" : "_Named");
                         });

class KeptAsRoot : public Rights, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root may give a file another owner";
        Rights::SetUp();
        platform::UseUnnamedFiles(GetParam());
    }
};

// The named entries of the access list of `p`, as "u:ID" and "g:ID".
std::string NamedEntries(const fs::path& p)
{
    const std::string acl = AccessList(p);
    std::string named;
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        std::uint16_t tag;
        std::uint32_t id;
        std::memcpy(&tag, acl.data() + at, 2);
        std::memcpy(&id, acl.data() + at + 4, 4);
        if (tag == 0x02 || tag == 0x08)
            named += (named.empty() ? "" : " ") + std::string(tag == 0x02 ? "u:" : "g:") +
                     std::to_string(id);
    }
    return named;
}

struct Owned {
    uid_t user;
    gid_t group;
    mode_t mode;
    const char* acl; // setfacl entries, or ""
};

struct KeepCase {
    const char* name;
    Owned source;
    Owned old;
    bool oldIsALink; // the old target a link to a file owned as `old`
    Owned expected;  // acl: the named entries left, as NamedEntries shows them
};

class OldTargetKept : public Rights,
                      public testing::WithParamInterface<std::tuple<KeepCase, bool>> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root may give a file another owner";
        Rights::SetUp();
        platform::UseUnnamedFiles(std::get<1>(GetParam()));
    }

    bool Give(const fs::path& p, const Owned& o)
    {
        EXPECT_EQ(::chown(p.c_str(), o.user, o.group), 0);
        ::chmod(p.c_str(), o.mode);
        return !*o.acl || SetFacl(o.acl, p);
    }
};

// An old target's owner, group and list entries only for those who may
// read the source: else the one who made the old target, or was let in by
// it, would read data that the source keeps from them.
TEST_P(OldTargetKept, OnlyForThoseWhoMayReadTheSource)
{
    const KeepCase& c = std::get<0>(GetParam());
    const Umask mask(022);
    if (!Give(source, c.source))
        GTEST_SKIP() << "no setfacl, or this file system keeps no access lists";
    const fs::path linked = dir / "fremd.csv";
    const fs::path old = c.oldIsALink ? linked : target;
    WriteFile(old, "alt");
    if (!Give(old, c.old))
        GTEST_SKIP() << "no setfacl, or this file system keeps no access lists";
    if (c.oldIsALink)
        fs::create_symlink(linked.filename(), target);
    const std::string linkedAcl = c.oldIsALink ? AccessList(linked) : "";
    const mode_t sourceMode = ModeOf(source);
    ConvertToUTF8(source);
    testfiles::ExpectConvertedAndSourceKept(source, target, sourceMode);
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "a link as old target is replaced by a file";
    EXPECT_EQ(st.st_uid, c.expected.user);
    EXPECT_EQ(st.st_gid, c.expected.group);
    EXPECT_EQ(Octal(st.st_mode & 07777), Octal(c.expected.mode));
    EXPECT_EQ(NamedEntries(target), c.expected.acl);
    EXPECT_EQ(Listing(dir.path()), c.oldIsALink ? "fremd.csv\nkunden-utf8.csv\nkunden.csv\n"
                                                : "kunden-utf8.csv\nkunden.csv\n");
    if (c.oldIsALink) {
        EXPECT_EQ(ReadFile(linked), "alt") << "the file the link led to changed";
        EXPECT_TRUE(AccessList(linked) == linkedAcl);
    }
}

constexpr uid_t kRoot = 0, kUser = 1234, kOther = 4321;
constexpr gid_t kTeam = 5678, kGroup = 8765;

const KeepCase kKeeps[] = {
    {"TheSourcesOwnerGroupAndListStay",
     {kUser, kTeam, 0644, ""},
     {kUser, kTeam, 0640, "u:4321:r--,g:8765:r--"},
     false,
     {kUser, kTeam, 0640, "u:4321 g:8765"}},
    {"AnotherUsersEmptyOldTargetGetsNothing",
     {kRoot, kRoot, 0600, ""},
     {kOther, kGroup, 0666, "u:9999:rw-"},
     false,
     {kRoot, kRoot, 0600, ""}},
    {"ATeamGroupThatIsNotTheSourcesGetsNoMoreThanOthers",
     {kRoot, kRoot, 0640, ""},
     {kRoot, kTeam, 0660, ""},
     false,
     {kRoot, kRoot, 0600, ""}},
    {"EntriesOnlyForThoseTheSourceLetsRead",
     {kRoot, kRoot, 0640, "u:4321:r--"},
     {kRoot, kRoot, 0640, "u:4321:r--,u:9999:r--,g:8765:r--"},
     false,
     {kRoot, kRoot, 0640, "u:4321"}},
    {"ASourceAllMayReadKeepsEveryEntry",
     {kRoot, kRoot, 0644, ""},
     {kRoot, kRoot, 0640, "u:9999:r--"},
     false,
     {kRoot, kRoot, 0640, "u:9999"}},
    {"ALinkGivesNothingOfTheFileItLeadsTo",
     {kRoot, kRoot, 0600, ""},
     {kOther, kGroup, 0644, "u:9999:rw-"},
     true,
     {kRoot, kRoot, 0600, ""}},
};

INSTANTIATE_TEST_SUITE_P(Table, OldTargetKept,
                         testing::Combine(testing::ValuesIn(kKeeps), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Unnamed" : "_Named");
                         });

TEST_P(KeptAsRoot, AnOldTargetWithoutAccessListGivesNone)
{
    // The folder's default list would otherwise pass one on.
    if (!SetFacl("d:u:4321:rw-", dir.path()))
        GTEST_SKIP() << "no setfacl, or this file system keeps no access lists";
    ::chmod(source.c_str(), 0644);
    WriteFile(target, "alt");
    ::removexattr(target.c_str(), kAccessList);
    ::chmod(target.c_str(), 0640); // a list's mask of r-- would let user 4321 read
    Convert();
    EXPECT_EQ(AccessList(target), "");
    EXPECT_EQ(Octal(ModeOf(target)), "0640");
}

TEST_P(KeptAsRoot, TheSourcesOwningGroupEntryCountsNotItsMask)
{
    // Mode 0640 with the owning group itself shut out: only user 4321
    // reads through the mask, and the target carries no such entry.
    ::chmod(source.c_str(), 0600);
    if (!SetFacl("g::---,u:4321:r--", source))
        GTEST_SKIP() << "no setfacl, or this file system keeps no access lists";
    ASSERT_EQ(Octal(ModeOf(source)), "0640");
    const Umask mask(022);
    Convert();
    EXPECT_EQ(Octal(ModeOf(target)), "0600");
}

INSTANTIATE_TEST_SUITE_P(Rights, KeptAsRoot, testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// A user who cannot give the new file the old one's owner keeps the old
// group where it is the user's own; where it cannot be kept, its rights
// would go to the user's group, so that group gets what others get.
TEST_F(Rights, AGroupThatCannotBeKeptGetsNoMoreThanOthers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up an old target of another owner";
    constexpr gid_t kRoot = 0, kNobodysGroup = 65534;
    struct Row {
        gid_t group;
        mode_t old;
        const char* expected;
    };
    ::chmod(source.c_str(), 0664);
    for (const Row& row :
         {Row{kRoot, 0640, "0600"}, Row{kRoot, 0664, "0644"}, Row{kNobodysGroup, 0640, "0640"}}) {
        WriteFile(target, "alt");
        ASSERT_EQ(::chown(target.c_str(), 0, row.group), 0);
        ::chmod(target.c_str(), row.old);
        {
            const testfiles::Unprivileged asUser;
            Convert();
        }
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(Octal(st.st_mode & 07777), row.expected)
            << "old target " << Octal(row.old) << " of group " << row.group;
        EXPECT_EQ(st.st_gid, row.group == kRoot ? kNobodysGroup : row.group);
    }
}

} // namespace
#endif
