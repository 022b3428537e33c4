// A crash right after a conversion: on a small file system of its own, on a
// loop device, the converter replaces an old target; the file system is then
// shut down at once, its unwritten log lost as in a power cut, and mounted
// again. What the converter brought to the disk must be the new target,
// whole. Root only; each run in a mount namespace of its own, so that its
// mounts and loop devices go with it whatever happens.

#include "testfiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testfiles::Listing;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

// The shutdown request that XFS and ext4 share, and its flag for "do not
// write the log first".
constexpr unsigned long kGoingDown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t kNoLogFlush = 0x2;

constexpr int kSkip = 77; // the child's status for "cannot run here"

const std::string kLine = "10001;M\xFCller;J\xFCrgen;Hauptstra\xDF"
                          "e 5;50667;K\xF6ln\r\n";
const std::string kLineUtf8 = "10001;M\xC3\xBCller;J\xC3\xBCrgen;Hauptstra\xC3\x9F"
                              "e 5;50667;K\xC3\xB6ln\r\n";
constexpr int kLines = 20000; // about 1 MiB: several write buffers

struct FileSystem {
    const char* name;
    const char* mkfs; // the command, with the image's name appended
    const char* size; // of the image, sparse
};

// Runs `cmd` through the shell, quietly; true when it succeeded.
bool Shell(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// The steps, in the child: a message and a status to end with.
struct Ending {
    int status;
    std::string message;
};

Ending CrashRightAfterConverting(const FileSystem& fsys, const fs::path& work)
{
    // Mounts made here stay here, and go when this process ends.
    if (::unshare(CLONE_NEWNS) != 0)
        return {kSkip, std::string("no mount namespace of its own: ") + std::strerror(errno)};
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {kSkip, std::string("mounts cannot be made private: ") + std::strerror(errno)};
    const fs::path image = work / "image";
    const fs::path at = work / "mnt";
    fs::create_directory(at);
    if (!Shell("truncate -s " + std::string(fsys.size) + " " + Quoted(image)) ||
        !Shell(std::string(fsys.mkfs) + " " + Quoted(image)))
        return {kSkip, std::string("cannot make the file system: ") + fsys.mkfs};
    const std::string mount = "mount -o loop " + Quoted(image) + " " + Quoted(at);
    if (!Shell(mount))
        return {kSkip, "cannot mount the image on a loop device"};

    // Source and old target on the disk before the run.
    std::string source, expected;
    for (int i = 0; i < kLines; ++i) {
        source += kLine + (i % 100 == 0 ? "\r\n" : "");
        expected += kLineUtf8;
    }
    const std::string old = "alter Inhalt\r\n";
    WriteFile(at / "kunden.csv", source);
    WriteFile(at / "kunden-utf8.csv", old);
    if (!Shell("sync -f " + Quoted(at / "kunden.csv")))
        return {1, "sync -f failed"};

    if (!Shell("cd " + Quoted(at) + " && '" CONVERTER "' kunden.csv"))
        return {1, "the conversion failed"};

    // Off at once: what is not on the disk now is lost.
    const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY);
    std::uint32_t flags = kNoLogFlush;
    if (fd < 0 || ::ioctl(fd, kGoingDown, &flags) != 0)
        return {kSkip, std::string("this kernel cannot shut the file system down: ") +
                           std::strerror(errno)};
    ::close(fd);
    if (::umount2(at.c_str(), 0) != 0)
        return {1, std::string("umount after the shutdown failed: ") + std::strerror(errno)};
    if (!Shell(mount))
        return {1, "the image does not mount again after the shutdown"};

    const std::string got = ReadFile(at / "kunden-utf8.csv");
    Ending end{0, ""};
    if (got == old)
        end = {1, "the old target is back: the new one had not reached the disk"};
    else if (got != expected)
        end = {
            1,
            "the target is neither the old nor the new file whole: " + std::to_string(got.size()) +
                " bytes of " + std::to_string(expected.size()) + ", the first wrong at " +
                std::to_string(
                    std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
                    got.begin())};
    else if (ReadFile(at / "kunden.csv") != source)
        end = {1, "the source changed"};
    else if (const auto names = Listing(at); names.find(".zf") != std::string::npos)
        end = {1, "a temporary file is left: " + names};
    ::umount2(at.c_str(), 0);
    return end;
}

class Crash : public testing::TestWithParam<FileSystem> {};

TEST_P(Crash, RightAfterAConversionLeavesTheNewTargetWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system image needs root";
    const std::string mkfs =
        std::string(GetParam().mkfs).substr(0, std::strcspn(GetParam().mkfs, " "));
    if (!Shell("command -v " + mkfs))
        GTEST_SKIP() << mkfs << " is missing";
    if (!fs::exists("/dev/loop-control"))
        GTEST_SKIP() << "no loop devices here";
    TempDir dir;
    std::array<int, 2> fds{};
    ASSERT_EQ(::pipe(fds.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        const Ending end = CrashRightAfterConverting(GetParam(), dir.path());
        [[maybe_unused]] const auto n = ::write(fds[1], end.message.data(), end.message.size());
        std::_Exit(end.status);
    }
    ::close(fds[1]);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw)) << "the run ended by a signal";
    if (WEXITSTATUS(raw) == kSkip)
        GTEST_SKIP() << message;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << message;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Crash,
                         testing::Values(FileSystem{"Xfs", "mkfs.xfs -q -f", "300M"},
                                         FileSystem{"Ext4", "mkfs.ext4 -q -F", "32M"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
#endif
