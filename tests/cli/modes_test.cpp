// Who may read the command-line converter's targets: the old target's
// rights narrowed to the source's, or the source's under the umask. Run as
// the converter runs, and with the new target named from the start (the
// converter sees no /proc there, which its unnamed files need); for the
// target beside the source and for one named with -o.

#include "filemodes.h"
#include "smallconversion.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testfiles::Listing;
using testfiles::ModeOf;
using testfiles::Octal;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

// In a mount namespace of its own, with /proc hidden: no unnamed files.
constexpr const char* kWithoutProc =
    "unshare --mount sh -c 'mount -t tmpfs none /proc && exec \"$0\" \"$@\"' ";

int Status(const std::string& cmd)
{
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct ModeCase {
    const char* name;
    mode_t source;
    mode_t old; // 0: no old target
    mode_t expected;
};

class CliModes : public testing::TestWithParam<std::tuple<ModeCase, bool, bool>> {};

TEST_P(CliModes, TargetHasTheOldTargetsRightsNarrowedToTheSources)
{
    const auto& [c, unnamed, output] = GetParam();
    if (!unnamed) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "hiding /proc from the converter needs root";
#ifdef __SANITIZE_ADDRESS__
        GTEST_SKIP() << "the sanitizers' runtime reads its options and threads from /proc";
#endif
        if (Status(std::string(kWithoutProc) + "test ! -e /proc/self/fd 2>/dev/null") != 0)
            GTEST_SKIP() << "unshare cannot hide /proc here";
    }
    TempDir dir;
    const auto source = dir / "kunden.csv";
    const auto target = dir / (output ? "ziel.csv" : "kunden-utf8.csv");
    WriteFile(source, testfiles::kSmallSource);
    ::chmod(source.c_str(), c.source);
    if (c.old != 0) {
        WriteFile(target, std::string(5000, 'O'));
        ::chmod(target.c_str(), c.old);
    }
    const std::string cmd = "cd '" + dir.path().string() + "' && umask 022 && " +
                            (unnamed ? "" : kWithoutProc) + "'" CONVERTER "' " +
                            (output ? "-o ziel.csv " : "") + "kunden.csv >/dev/null";
    EXPECT_EQ(Status(cmd), 0);
    EXPECT_EQ(Octal(ModeOf(target)), Octal(c.expected));
    testfiles::ExpectConvertedAndSourceKept(source, target, c.source);
    EXPECT_EQ(Listing(dir.path()),
              output ? "kunden.csv\nziel.csv\n" : "kunden-utf8.csv\nkunden.csv\n");
}

constexpr ModeCase kModes[] = {
    {"Source0600_NoOld", 0600, 0, 0600},       {"Source0600_Old0640", 0600, 0640, 0600},
    {"Source0600_Old0755", 0600, 0755, 0600},  {"Source0640_NoOld", 0640, 0, 0640},
    {"Source0640_Old0600", 0640, 0600, 0600},  {"Source0640_Old0755", 0640, 0755, 0640},
    {"Source0755_NoOld", 0755, 0, 0755},       {"Source0755_Old0600", 0755, 0600, 0600},
    {"Source0755_Old0640", 0755, 0640, 0640},  {"Source0755_Old0755", 0755, 0755, 0755},
    {"Source0666_NoOld_Umask", 0666, 0, 0644}, {"Source0644_ReadOnlyOld", 0644, 0444, 0444},
};

INSTANTIATE_TEST_SUITE_P(Table, CliModes,
                         testing::Combine(testing::ValuesIn(kModes), testing::Bool(),
                                          testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Unnamed" : "_Named") +
                                    (std::get<2>(info.param) ? "_Output" : "");
                         });

} // namespace
#endif
