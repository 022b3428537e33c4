// The window program ended by a signal: as the session ends (SIGTERM,
// SIGHUP) or the user presses Ctrl+C, also halfway through a conversion.
// Each run is a child process on the offscreen platform.

#include "endingsignals.h"
#include "hostileinput.h"
#include "newtarget.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts programs as children, sends them a signal and checks that they end themselves with status
// 128 plus its number and a German message. ProgramRun spawns the child, collects its end once and
// only then fills in status, signal and err, so the tests read these after Ended() or Wait(). One
// test signals the shipped program once /proc shows its signal set-up is done. The other freezes a
// conversion halfway, signals it, and checks that the folder is as it was before.
extern char** environ;

namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

// A running program with its standard error in a file.
class ProgramRun {
public:
    // The arguments are taken by value because posix_spawn wants writable char pointers; they
    // point into this copy, which lives until the spawn has returned.
    explicit ProgramRun(std::vector<std::string> argv) : err_(fs::temp_directory_path() / Name())
    {
        std::vector<char*> cargs;
        for (auto& a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid_, cargs[0], &files, nullptr, cargs.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~ProgramRun()
    {
        // Only a child not yet collected is killed: once waitpid has taken it, its number may
        // belong to another process.
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        std::error_code ec;
        fs::remove(err_, ec);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return pid_; }
    bool Ended()
    {
        int raw = 0;
        // With WNOHANG waitpid returns 0 while the child runs, so this never blocks and can be
        // polled.
        if (ended_ || ::waitpid(pid_, &raw, WNOHANG) != pid_)
            return ended_;
        Took(raw);
        return true;
    }
    void Wait()
    {
        int raw = 0;
        if (!ended_ && ::waitpid(pid_, &raw, 0) == pid_)
            Took(raw);
        // Set even if waitpid fails, so that a later call does not wait again.
        ended_ = true;
    }

    int status = -1; // the exit status; -1 when there is none
    int signal = 0;  // the signal that ended it, if one did
    std::string err;

private:
    void Took(int raw)
    {
        ended_ = true;
        // A program that handles SIGTERM and exits gives status 143 and signal 0; one killed by it
        // gives status -1 and signal 15.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        err = ReadFile(err_);
    }
    static std::string Name()
    {
        // The process number keeps parallel test programs apart, the counter the runs within one.
        static int count = 0;
        return "zf-window-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ".err";
    }

    fs::path err_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

std::string EndedText(const std::string& signalName)
{
    // The last literal is split because the "c" of "ck" is a hex digit and would be read as part
    // of the escape \xBC.
    return "Zeichenfluss: Das Programm wurde durch das Signal " + signalName +
           " beendet. Es bleibt keine unvollst\xC3\xA4ndige Zieldatei zur\xC3\xBC"
           "ck.\n";
}

// Whether `pid` ignores `sig` yet, as /proc tells: the last step of setting
// up the signals.
bool Ignores(pid_t pid, int sig)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The mask is hexadecimal, with signal n at bit n - 1: signal 25 is ignored if 0x1000000 is
    // set.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigIgn:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

const std::vector<testfiles::SignalCase> kSessionEnds{
    {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGUSR1", SIGUSR1}};

class WindowProgram : public testing::TestWithParam<testfiles::SignalCase> {};

// The program as it ships, its splash window open.
TEST_P(WindowProgram, EndsOnTheSignalWithAMessage)
{
    ProgramRun run({PROGRAM});
    ASSERT_GT(run.Pid(), 0);
    // A signal sent before this point could meet its default action and kill the program without a
    // message. Ended() stops the loop if the program fails to start up.
    while (!Ignores(run.Pid(), SIGXFSZ) && !run.Ended())
        ::usleep(1000);
    ::usleep(200 * 1000); // into its windows
    ASSERT_FALSE(run.Ended()) << "ended by itself: " << run.status << " " << run.err;
    ::kill(run.Pid(), GetParam().signal);
    run.Wait();
    EXPECT_EQ(run.signal, 0) << "ended by the signal itself";
    EXPECT_EQ(run.status, 128 + GetParam().signal) << run.err;
    EXPECT_TRUE(run.err.ends_with(EndedText(GetParam().name))) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowProgram, testing::ValuesIn(kSessionEnds),
                         [](const auto& info) { return info.param.name; });

class WindowConversion : public testing::TestWithParam<std::tuple<testfiles::SignalCase, bool>> {};

// A large file being converted through the main window's command: the
// signal comes while its new target is half written.
TEST_P(WindowConversion, EndedHalfwayLeavesTheOldTargetAndNoTemporaryFile)
{
    if (!fs::is_directory("/proc/self/fd"))
        GTEST_SKIP() << "needs /proc to see how far the conversion is";
    const auto& [signal, named] = GetParam();
    TempDir dir;
    const fs::path folder = fs::canonical(dir.path());
    const fs::path source = folder / "gross.csv";
    const fs::path target = folder / "gross-utf8.csv";
    const std::string line = "10001;M\xFCller;K\xF6ln\r\n";
    constexpr int kLines = 2000000; // 38 MB
    const std::string bytes = hostileinput::Repeat(line, kLines);
    WriteFile(source, bytes);
    const std::string old = "alter Inhalt\r\n";
    WriteFile(target, old);
    // The size of the finished target: each line has 19 bytes and two umlauts that take two bytes
    // in UTF-8, so 21 * 2000000 = 42000000.
    const auto whole = static_cast<long long>(kLines * (line.size() + 2));

    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
        ProgramRun run({CHILD, folder.string(), "gross.csv", named ? "named" : "unnamed"});
        ASSERT_GT(run.Pid(), 0);
        while (testfiles::NewTargetOf(run.Pid(), folder, {source, target}).size <= 0 &&
               !run.Ended())
            ;
        ::kill(run.Pid(), SIGSTOP);
        // Measured again now that the child is told to stop, as the file may have grown since the
        // loop saw it, even to its full size.
        const auto written = testfiles::NewTargetOf(run.Pid(), folder, {source, target});
        caught = written.size > 0 && written.size < whole;
        if (caught) {
            // The signal stays pending while the child is stopped and takes effect on SIGCONT,
            // before the conversion can go on.
            EXPECT_EQ(written.unnamed, !named);
            ::kill(run.Pid(), signal.signal);
        }
        ::kill(run.Pid(), SIGCONT);
        if (!caught)
            continue; // the run is killed, the target written afresh
        run.Wait();
        EXPECT_EQ(run.signal, 0) << "ended by the signal itself";
        EXPECT_EQ(run.status, 128 + signal.signal) << run.err;
        EXPECT_TRUE(run.err.ends_with(EndedText(signal.name))) << run.err;
    }
    ASSERT_TRUE(caught) << "the conversion never was caught halfway";
    EXPECT_EQ(testfiles::Listing(folder), "gross-utf8.csv\ngross.csv\n")
        << "a temporary file was left behind";
    EXPECT_EQ(ReadFile(target), old);
    // Compared inside EXPECT_TRUE so that a failure does not print 38 MB.
    EXPECT_TRUE(ReadFile(source) == bytes);
}

// Four signals, each with a named and an unnamed target, make eight cases, such as "SIGHUP_Named".
INSTANTIATE_TEST_SUITE_P(Table, WindowConversion,
                         testing::Combine(testing::ValuesIn(kSessionEnds), testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_Named" : "_Unnamed");
                         });

} // namespace
