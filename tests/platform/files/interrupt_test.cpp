// The handlers that end a console program on a signal, each run in a child
// process that the signal ends.

#include "platform/files/interrupt.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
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

std::string Message(std::string_view signalName)
{
    return "abgebrochen durch " + std::string(signalName) + "\n";
}

struct SignalCase {
    const char* name;
    int signal;
};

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
    EXPECT_EQ(e.err, Message(GetParam().name));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(testfiles::Listing(dir.path()), "bleibt.csv\n");
}

INSTANTIATE_TEST_SUITE_P(Table, EndOnInterrupt,
                         testing::Values(SignalCase{"SIGINT", SIGINT},
                                         SignalCase{"SIGTERM", SIGTERM},
                                         SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST(Interrupt, WaitsWhileHeld)
{
    TempDir dir;
    const Ending e = RunChild([&] {
        platform::EndOnInterrupt(Message);
        {
            platform::HoldInterrupts hold;
            std::raise(SIGINT);
            WriteFile(dir / "danach", "x"); // still runs
        }
        WriteFile(dir / "zu-spaet", "x"); // never runs
    });
    EXPECT_EQ(e.status, 128 + SIGINT);
    EXPECT_EQ(e.err, "abgebrochen durch SIGINT\n");
    EXPECT_EQ(testfiles::Listing(dir.path()), "danach\n");
}

} // namespace
#endif
