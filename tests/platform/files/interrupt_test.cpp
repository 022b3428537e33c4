// The handlers that end a console program on a signal, each run in a child
// process that the signal ends.

#include "platform/files/interrupt.h"

#include "endingsignals.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

struct Ending {
    int status = -1; // the exit status; -1 when the child did not exit
    std::string err;
};

// Runs `child` in a child process whose standard error is kept.
template <class Child> Ending RunChild(Child child)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        child();
        _exit(0);
    }
    ::close(pipeFds[1]);
    Ending e;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        e.err.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    if (WIFEXITED(raw))
        e.status = WEXITSTATUS(raw);
    return e;
}

std::string Message(std::string_view cause)
{
    return "abgebrochen durch " + std::string(cause) + "\n";
}

using testfiles::SignalCase;

class EndOnInterrupt : public testing::TestWithParam<SignalCase> {};

TEST_P(EndOnInterrupt, RemovesThePendingTempAndEndsWith128PlusTheSignal)
{
    TempDir dir;
    const auto temp = dir / ".zf0123abcd.tmp";
    WriteFile(temp, "halb");
    WriteFile(dir / "bleibt.csv", "x");
    const Ending e = RunChild([&] {
        platform::EndOnInterrupt(Message);
        platform::SetPendingTemp(dir / "frueher.tmp");
        platform::SetPendingTemp(temp); // in place of the earlier one
        std::raise(GetParam().signal);
    });
    EXPECT_EQ(e.status, 128 + GetParam().signal);
    EXPECT_EQ(e.err, Message("das Signal " + std::string(GetParam().name)));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(testfiles::Listing(dir.path()), "bleibt.csv\n");
}

INSTANTIATE_TEST_SUITE_P(Table, EndOnInterrupt, testing::ValuesIn(testfiles::EndingSignals()),
                         [](const auto& info) { return testfiles::SignalRowName(info.param); });

TEST(Interrupt, ForgetsAClearedTemp)
{
    TempDir dir;
    WriteFile(dir / "ziel.csv", "fertig");
    const Ending e = RunChild([&] {
        platform::EndOnInterrupt(Message);
        platform::SetPendingTemp(dir / "ziel.csv");
        platform::ClearPendingTemp(); // it became the target
        std::raise(SIGTERM);
    });
    EXPECT_EQ(e.status, 128 + SIGTERM);
    EXPECT_TRUE(fs::exists(dir / "ziel.csv"));
}

// The signal comes while the main thread holds the signals: raised by the
// main thread itself, or by a library's thread that does not hold them,
// which gets one meant for the process. The program ends all the same once
// the main thread lets go.
struct HeldCase {
    const char* name;
    int signal;
    bool otherThread; // else the main thread raises it
    const char* err;
};

class WaitsWhileHeld : public testing::TestWithParam<HeldCase> {};

TEST_P(WaitsWhileHeld, AndEndsWhenLetGo)
{
    const HeldCase& c = GetParam();
    TempDir dir;
    const Ending e = RunChild([&] {
        platform::EndOnInterrupt(Message);
        std::atomic<bool> go{false};
        std::thread other;
        if (c.otherThread)
            other = std::thread([&] {
                while (!go)
                    std::this_thread::yield();
                std::raise(c.signal); // to this thread
            });
        {
            platform::HoldInterrupts hold;
            go = true;
            if (c.otherThread)
                other.join();
            else
                std::raise(c.signal);
            WriteFile(dir / "danach", "x"); // still runs
        }
        WriteFile(dir / "zu-spaet", "x"); // never runs
    });
    EXPECT_EQ(e.status, 128 + c.signal);
    EXPECT_EQ(e.err, c.err);
    EXPECT_EQ(testfiles::Listing(dir.path()), "danach\n");
}

INSTANTIATE_TEST_SUITE_P(Table, WaitsWhileHeld,
                         testing::Values(HeldCase{"MainThread", SIGINT, false,
                                                  "abgebrochen durch das Signal SIGINT\n"},
                                         HeldCase{"OtherThread", SIGTERM, true,
                                                  "abgebrochen durch das Signal SIGTERM\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write into a closed pipe or past the file size limit fails with its
// error, to be reported; the program goes on.
TEST(Interrupt, LetsWritesIntoAClosedPipeAndPastTheSizeLimitFail)
{
    TempDir dir;
    const Ending e = RunChild([&] {
        platform::EndOnInterrupt(Message);
        int fds[2];
        if (::pipe(fds) != 0)
            _exit(10);
        ::close(fds[0]);
        if (::write(fds[1], "x", 1) != -1 || errno != EPIPE)
            _exit(11);
        const rlimit small{4, 4};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            _exit(12);
        const int fd = ::open((dir / "gross").c_str(), O_WRONLY | O_CREAT, 0644);
        if (::write(fd, "abcdef", 6) != 4 || ::write(fd, "gh", 2) != -1 || errno != EFBIG)
            _exit(13);
        _exit(0);
    });
    EXPECT_EQ(e.status, 0) << "10 no pipe, 11 pipe, 12 no limit, 13 size limit";
    EXPECT_EQ(e.err, "");
}

} // namespace
#endif
