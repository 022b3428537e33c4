// The disk under a conversion, on small file systems of their own on loop
// devices. A crash right after it: the file system is shut down at once,
// its unwritten log lost as in a power cut, and mounted again; what the
// converter brought to the disk must be the new target, whole. A disk that
// fails when the data is to reach it: the run fails (61 or 57) and the old
// target stays. Root only; each run in a mount namespace of its own, so
// that its mounts and loop devices go with it whatever happens.

#include "testfiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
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

// Runs `steps` in a child process with a mount namespace of its own.
Ending InOwnMountNamespace(const std::function<Ending()>& steps)
{
    std::array<int, 2> fds{};
    if (::pipe(fds.data()) != 0)
        return {1, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Ending end{0, ""};
        if (::unshare(CLONE_NEWNS) != 0)
            end = {kSkip, std::string("no mount namespace of its own: ") + std::strerror(errno)};
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            end = {kSkip, std::string("mounts cannot be made private: ") + std::strerror(errno)};
        else
            end = steps();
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
    if (child < 0 || ::waitpid(child, &raw, 0) != child)
        return {1, "no child process"};
    if (!WIFEXITED(raw))
        return {1, "the run ended by signal " + std::to_string(WTERMSIG(raw)) + ": " + message};
    return {WEXITSTATUS(raw), message};
}

// The reason why images cannot be mounted here, or nothing.
std::optional<std::string> CannotMountImages(const FileSystem& fsys)
{
    if (::geteuid() != 0)
        return "mounting a file system image needs root";
    const std::string mkfs = std::string(fsys.mkfs).substr(0, std::strcspn(fsys.mkfs, " "));
    if (!Shell("command -v " + mkfs))
        return mkfs + " is missing";
    if (!fs::exists("/dev/loop-control"))
        return "no loop devices here";
    return {};
}

// Makes `image` with `fsys` and mounts it at `at` over a loop device.
Ending MountImage(const FileSystem& fsys, const fs::path& image, const fs::path& at)
{
    fs::create_directories(at);
    if (!Shell("truncate -s " + std::string(fsys.size) + " " + Quoted(image)) ||
        !Shell(std::string(fsys.mkfs) + " " + Quoted(image)))
        return {kSkip, std::string("cannot make the file system: ") + fsys.mkfs};
    if (!Shell("mount -o loop " + Quoted(image) + " " + Quoted(at)))
        return {kSkip, "cannot mount the image on a loop device"};
    return {0, ""};
}

struct Texts {
    std::string source, expected;
};

Texts MakeTexts()
{
    Texts t;
    for (int i = 0; i < kLines; ++i) {
        t.source += kLine + (i % 100 == 0 ? "\r\n" : "");
        t.expected += kLineUtf8;
    }
    return t;
}

const std::string kOld = "alter Inhalt\r\n";

// Source and old target in `at`, on the disk.
Ending PlaceOnDisk(const fs::path& at, const Texts& t)
{
    WriteFile(at / "kunden.csv", t.source);
    WriteFile(at / "kunden-utf8.csv", kOld);
    if (!Shell("sync -f " + Quoted(at / "kunden.csv")))
        return {1, "sync -f failed"};
    return {0, ""};
}

Ending CrashRightAfterConverting(const FileSystem& fsys, const fs::path& work)
{
    const fs::path image = work / "image";
    const fs::path at = work / "mnt";
    if (Ending e = MountImage(fsys, image, at); e.status != 0)
        return e;
    const Texts t = MakeTexts();
    if (Ending e = PlaceOnDisk(at, t); e.status != 0)
        return e;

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
    if (!Shell("mount -o loop " + Quoted(image) + " " + Quoted(at)))
        return {1, "the image does not mount again after the shutdown"};

    const std::string got = ReadFile(at / "kunden-utf8.csv");
    Ending end{0, ""};
    if (got == kOld)
        end = {1, "the old target is back: the new one had not reached the disk"};
    else if (got != t.expected)
        end = {1, "the target is neither the old nor the new file whole: " +
                      std::to_string(got.size()) + " bytes of " +
                      std::to_string(t.expected.size()) + ", the first wrong at " +
                      std::to_string(std::mismatch(got.begin(), got.end(), t.expected.begin(),
                                                   t.expected.end())
                                         .first -
                                     got.begin())};
    else if (ReadFile(at / "kunden.csv") != t.source)
        end = {1, "the source changed"};
    else if (const auto names = Listing(at); names.find(".zf") != std::string::npos)
        end = {1, "a temporary file is left: " + names};
    ::umount2(at.c_str(), 0);
    return end;
}

// The image lies sparse on a tmpfs (room for XFS's log) that is then filled: the file
// system on it takes the new target's data, but the disk under it fails
// when the data is to reach it, as a thin-provisioned disk that has run
// out of room.
Ending DiskFailsWhenTheDataIsToReachIt(const FileSystem& fsys, const fs::path& work)
{
    const fs::path under = work / "unter";
    fs::create_directory(under);
    if (::mount("tmpfs", under.c_str(), "tmpfs", 0, "size=160m") != 0)
        return {kSkip, std::string("cannot mount a tmpfs: ") + std::strerror(errno)};
    const fs::path at = work / "mnt";
    if (Ending e = MountImage(fsys, under / "image", at); e.status != 0)
        return e;
    const Texts t = MakeTexts();
    if (Ending e = PlaceOnDisk(at, t); e.status != 0)
        return e;
    // No room left under the image; what is cached of it reads on.
    Shell("dd if=/dev/zero bs=1M of=" + Quoted(under / "voll"));

    const fs::path err = work / "err";
    const std::string run =
        "cd " + Quoted(at) + " && '" CONVERTER "' kunden.csv >/dev/null 2>" + Quoted(err);
    const bool converted = std::system(run.c_str()) == 0;
    const std::string message = ReadFile(err);
    Ending end{0, ""};
    if (converted)
        end = {1, "the conversion succeeded on a disk that takes no data"};
    else if (message.find("Fehler 57: ") == std::string::npos &&
             message.find("Fehler 61: ") == std::string::npos)
        end = {1, "not a device or disk-full error: " + message};
    else if (ReadFile(at / "kunden-utf8.csv") != kOld)
        end = {1, "the old target changed"};
    else if (ReadFile(at / "kunden.csv") != t.source)
        end = {1, "the source changed"};
    else if (const auto names = Listing(at); names != "kunden-utf8.csv\nkunden.csv\n" &&
                                             names != "kunden-utf8.csv\nkunden.csv\nlost+found\n")
        end = {1, "files left behind: " + names};
    ::umount2(at.c_str(), MNT_DETACH);
    ::umount2(under.c_str(), MNT_DETACH);
    return end;
}

class Disk : public testing::TestWithParam<FileSystem> {
protected:
    void Expect(Ending (*steps)(const FileSystem&, const fs::path&))
    {
        if (const auto why = CannotMountImages(GetParam()))
            GTEST_SKIP() << *why;
        TempDir dir;
        const Ending end = InOwnMountNamespace([&] { return steps(GetParam(), dir.path()); });
        if (end.status == kSkip)
            GTEST_SKIP() << end.message;
        EXPECT_EQ(end.status, 0) << end.message;
    }
};

TEST_P(Disk, ACrashRightAfterAConversionLeavesTheNewTargetWhole)
{
    Expect(CrashRightAfterConverting);
}

TEST_P(Disk, FailingWhenTheDataIsToReachItFailsTheRunAndKeepsTheOldTarget)
{
    Expect(DiskFailsWhenTheDataIsToReachIt);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Disk,
                         testing::Values(FileSystem{"Xfs", "mkfs.xfs -q -f", "300M"},
                                         FileSystem{"Ext4", "mkfs.ext4 -q -F", "32M"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
#endif
