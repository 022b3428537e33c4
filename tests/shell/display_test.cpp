// The window program where it finds no display it can use: one German line
// on standard error and status 1, never Qt's English abort; and, where
// weston can run headless, the program under Wayland alone.

#include "fakecompositor.h"
#include "platform/desktop/display.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testfiles::ReadFile;
using testfiles::TempDir;

namespace {

using testfiles::PrintTo;

// The program in `folder` with only `settings` (NAME=value) beside a bare
// environment, its standard output and error in files.
class ProgramRun {
public:
    ProgramRun(const fs::path& folder, const std::vector<std::string>& settings)
        : out_(folder / "out.txt"), err_(folder / "err.txt")
    {
        std::vector<std::string> variables = settings;
        variables.push_back("PATH=/usr/bin:/bin");
        variables.push_back("HOME=" + folder.string());
        variables.push_back("LANG=C.UTF-8");
        // The sanitizers' settings, so that a sanitized build runs as the others.
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string variable = *v;
            if (variable.rfind("ASAN_", 0) == 0 || variable.rfind("LSAN_", 0) == 0 ||
                variable.rfind("UBSAN_", 0) == 0)
                variables.push_back(variable);
        }
        std::vector<char*> env;
        for (std::string& v : variables)
            env.push_back(v.data());
        env.push_back(nullptr);
        std::string program = PROGRAM;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv, env.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~ProgramRun()
    {
        if (pid_ > 0 && status_ == kRunning) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return pid_ > 0; }

    // The exit status once ended within `limit` (128 + the signal's number
    // for a signal); kRunning while it still runs.
    int Status(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (status_ == kRunning) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_)
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

    void Signal(int number) const { ::kill(pid_, number); }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

    static constexpr int kRunning = -1;

private:
    fs::path out_, err_;
    pid_t pid_ = -1;
    int status_ = kRunning;
};

// A runtime folder as the session has it: the user's alone.
fs::path RuntimeFolder(const TempDir& dir)
{
    const fs::path run = dir / "run";
    fs::create_directory(run);
    ::chmod(run.c_str(), 0700);
    return run;
}

// RUN stands for the runtime folder, where "wayland-fake" answers as a
// compositor does, and no more.
struct Environment {
    const char* name;
    std::vector<std::string> settings;
    bool withoutWaylandPlugin; // the case needs Qt without it
    // What the line must name where the user's QT_QPA_PLATFORM is the
    // cause, and the words that tell how; nullptr: the line for no display.
    const char* names = nullptr;
    const char* cause = nullptr;
};

class WithoutUsableDisplay : public testing::TestWithParam<Environment> {
protected:
    TempDir dir;
};

TEST_P(WithoutUsableDisplay, SaysSoInOneGermanLine)
{
    const Environment& e = GetParam();
    const fs::path run = RuntimeFolder(dir);
    std::vector<std::string> settings{"XDG_RUNTIME_DIR=" + run.string()};
    for (std::string s : e.settings) {
        if (const auto at = s.find("RUN"); at != std::string::npos)
            s.replace(at, 3, run.string());
        settings.push_back(s);
    }
    if (e.withoutWaylandPlugin && platform::HasPlatformPlugin("wayland"))
        GTEST_SKIP() << "Qt has its wayland plugin here; the check's own table covers the case";
    const testdisplay::FakeCompositor compositor((run / "wayland-fake").string(),
                                                 testdisplay::FakeCompositor::Mode::Answers);

    ProgramRun program(dir.path(), settings);
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Status(60s), 1);
    EXPECT_EQ(program.Out(), "");
    const std::string err = program.Err();
    if (e.names == nullptr) {
        EXPECT_EQ(err, platform::NoDisplayMessage() + "\n");
        return;
    }
    EXPECT_NE(err, platform::NoDisplayMessage() + "\n");
    EXPECT_EQ(err.rfind("Zeichenfluss: ", 0), 0u) << err;
    EXPECT_NE(err.find(e.names), std::string::npos) << err;
    EXPECT_NE(err.find(e.cause), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithoutUsableDisplay,
    testing::Values(
        Environment{"NeitherVariable", {}, false},
        Environment{"DeadDisplay", {"DISPLAY=:31999"}, false},
        Environment{"DeadWaylandDisplayWithoutDisplay", {"WAYLAND_DISPLAY=wayland-tot"}, false},
        Environment{"DeadWaylandPathAndDeadDisplay",
                    {"WAYLAND_DISPLAY=RUN/wayland-tot", "DISPLAY=:31999"},
                    false},
        Environment{"WaylandDisplayWithoutWaylandPlugin", {"WAYLAND_DISPLAY=wayland-fake"}, true},
        Environment{"TheUsersPlatformWithoutItsDisplay",
                    {"QT_QPA_PLATFORM=xcb", "DISPLAY=:31999", "WAYLAND_DISPLAY=wayland-fake"},
                    false,
                    "QT_QPA_PLATFORM=xcb",
                    "keine grafische Anzeige erreichbar"},
        Environment{"TheUsersUnknownPlatformBesideALiveDisplay",
                    {"QT_QPA_PLATFORM=foo", "WAYLAND_DISPLAY=wayland-fake"},
                    false,
                    "QT_QPA_PLATFORM=foo",
                    "keine Plattform, die es hier gibt"},
        Environment{"TheUsersWaylandWithoutASocket",
                    {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-tot"},
                    false,
                    "QT_QPA_PLATFORM=wayland",
                    "keine grafische Anzeige erreichbar"}),
    [](const auto& info) { return std::string(info.param.name); });

// weston's headless back end: a Wayland display without any X display.
TEST(UnderWayland, RunsWithOnlyWaylandDisplay)
{
    if (std::system("command -v weston >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "weston is not installed (Debian package weston)";
    TempDir dir;
    const fs::path run = RuntimeFolder(dir);
    const fs::path log = dir / "weston.log";
    const std::string socket = "wayland-zf";
    const std::string start = "XDG_RUNTIME_DIR='" + run.string() +
                              "' exec weston --backend=headless-backend.so --socket=" + socket +
                              " --idle-time=0 >'" + log.string() + "' 2>&1";
    pid_t weston = ::fork();
    ASSERT_GE(weston, 0);
    if (weston == 0) {
        ::execl("/bin/sh", "sh", "-c", start.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct Stop {
        pid_t pid;
        ~Stop()
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{weston};
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = fs::exists(run / socket);
        if (!up)
            std::this_thread::sleep_for(50ms);
    }
    if (!up || ::waitpid(weston, nullptr, WNOHANG) != 0)
        GTEST_SKIP() << "weston cannot run headless here: " << ReadFile(log);

    ProgramRun program(dir.path(),
                       {"XDG_RUNTIME_DIR=" + run.string(), "WAYLAND_DISPLAY=" + socket});
    ASSERT_TRUE(program.Started());
    if (!platform::HasPlatformPlugin("wayland")) {
        // No plugin for the only display there is.
        EXPECT_EQ(program.Status(60s), 1);
        EXPECT_EQ(program.Err(), platform::NoDisplayMessage() + "\n");
        return;
    }
    // On Wayland itself, since there is no X display: the splash waits for
    // "Starten", and Qt has nothing to warn of.
    EXPECT_EQ(program.Status(3s), ProgramRun::kRunning) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Status(30s), 128 + SIGTERM);
    const std::string err = program.Err();
    EXPECT_EQ(err.find("qt."), std::string::npos) << err;
    EXPECT_EQ(err.rfind("Zeichenfluss: Das Programm wurde durch das Signal SIGTERM beendet.", 0),
              0u)
        << err;
}

} // namespace
