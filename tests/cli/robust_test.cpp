// The command-line converter under faults, signals and parallel runs, on
// real files. Each run is a child process whose output is kept.

#include "endingsignals.h"
#include "hostileinput.h"
#include "hungmount.h"
#include "mounts.h"
#include "newtarget.h"
#include "snapshot.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

// Runs the converter as a child process against a fresh folder and checks its exit status, both
// output streams and every file it leaves. ConverterRun does the starting: its constructor forks
// and returns at once, and the status, signal and texts are valid after one of the two waiting
// methods. Tables of faults drive two parameterised tests: a row's make function sets up the
// trouble, and what the folder must hold afterwards is recorded only then, since make changes the
// folder itself. Further tests sweep an address space limit, build a path that is too long, send
// signals to a conversion that is partly written and let two runs race for one target. It is built
// on POSIX systems alone, and a condition the machine cannot provide skips the test.
extern char** environ;

namespace fs = std::filesystem;
using testfiles::NewTarget;
using testfiles::NewTargetOf;
using testfiles::ReadFile;
using testfiles::Snapshot;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

// How a run of the converter starts, besides its folder and arguments.
struct Start {
    // Without root this has no effect: the converter then runs as the user who runs the tests.
    bool asUser = false; // as "nobody" through setpriv, when running as root
    bool named = false;  // as on a file system without unnamed files
    // -1 means no limit. Zero cannot mean that, because resource numbers start at 0.
    int limit = -1;      // a resource limited in the child (RLIMIT_FSIZE, RLIMIT_AS)
    // Used as the soft and the hard limit alike, in the unit of the resource, which is bytes for
    // both named above.
    rlim_t limitTo = 0;
    const char* out = nullptr;        // standard output there instead of a file of its own
    bool outPipeClosed = false;       // standard output into a pipe that nobody reads
    bool errPipeClosed = false;       // standard error into a pipe that nobody reads
    bool removeCwd = false;           // the folder it starts in is removed before it runs
    const char* inject = nullptr;     // under strace, with this -e inject=... (a fault of a call)
    const char* fstatFails = nullptr; // fstat fails with EIO on the file of this name
};

// A running converter with its standard output and error in files.
class ConverterRun {
public:
    ConverterRun(const fs::path& folder, std::vector<std::string> args, bool asUser = false)
        : ConverterRun(folder, std::move(args), Start{.asUser = asUser})
    {
    }

    // Arguments, environment, pipes and names are all built before the fork, because the child may
    // not allocate memory between fork and exec. The constructor does not wait for the child, so
    // the caller can signal it or start a second one beside it.
    ConverterRun(const fs::path& folder, std::vector<std::string> args, const Start& start)
        : out_(OutputName("out")), err_(OutputName("err"))
    {
        std::vector<std::string> argv;
        // The wrappers come in this order so that each one starts the next: setpriv gives up root,
        // then strace if wanted, then the converter. Strace therefore runs as the unprivileged
        // user too.
        if (start.asUser && ::geteuid() == 0)
            argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        // -f follows the converter's threads as well. The trace goes to /dev/null, since it would
        // otherwise mix with the standard error that the tests compare word for word.
        if (start.inject)
            argv.insert(argv.end(), {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                     std::string("inject=") + start.inject});
        argv.push_back(CONVERTER);
        argv.insert(argv.end(), args.begin(), args.end());
        // These pointers lead into the strings of argv, so argv must neither change nor go away
        // before the exec. The same holds for cenv and env below.
        std::vector<char*> cargs;
        for (auto& a : argv)
            cargs.push_back(a.data());
        // exec finds the end of the list by this null pointer.
        cargs.push_back(nullptr);
        std::vector<std::string> env;
        const bool shim = start.named || start.fstatFails;
        const bool asanOptions = shim || start.inject;
        // Copies the test's own environment but leaves out the variables that are set anew below,
        // so that neither appears twice. An inherited LD_PRELOAD is dropped for good, while an
        // inherited ASAN_OPTIONS is carried over into the new value.
        for (char** e = environ; *e; ++e) {
            const std::string_view v = *e;
            if (!(shim && v.starts_with("LD_PRELOAD=")) &&
                !(asanOptions && v.starts_with("ASAN_OPTIONS=")))
                env.emplace_back(v);
        }
        if (asanOptions) {
            // The sanitizers' runtime wants to come first; the shims take
            // nothing from it. Leaks cannot be looked for under strace.
            const char* asan = std::getenv("ASAN_OPTIONS");
            // With "a=1" inherited this yields "ASAN_OPTIONS=a=1:verify_asan_link_order=0"; with
            // nothing inherited the value starts with the colon.
            env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                          ":verify_asan_link_order=0" + (start.inject ? ":detect_leaks=0" : ""));
        }
        if (shim) {
            std::string preload = "LD_PRELOAD=";
            // The colon separates the two libraries when both are wanted. When this one stands
            // alone, the value ends in the colon.
            if (start.named)
                preload += NO_TMPFILE ":";
            if (start.fstatFails)
                preload += FAILING_FSTAT;
            env.push_back(preload);
        }
        // Carries the file name to the converter's process through the environment, where the
        // preloaded library can see it without a change to the command line.
        if (start.fstatFails)
            env.push_back(std::string("ZF_FSTAT_FAILS_FOR=") + start.fstatFails);
        std::vector<char*> cenv;
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        // Pipes without a reader from the start: their reading ends are
        // closed before the converter could inherit them.
        const auto closedPipe = [](bool wanted) {
            // Both ends stay -1 when no pipe is wanted or pipe2 fails. In the second case the
            // child finds a negative descriptor and exits with 126 instead of running with the
            // wrong output.
            int ends[2] = {-1, -1};
            // O_CLOEXEC keeps the writing end from surviving exec under its old number. The copy
            // that dup2 puts at 1 or 2 does not inherit the flag and stays open.
            if (wanted && ::pipe2(ends, O_CLOEXEC) == 0)
                ::close(ends[0]);
            return ends[1];
        };
        const int outPipe = closedPipe(start.outPipeClosed);
        const int errPipe = closedPipe(start.errPipeClosed);
        // Made into a string here, since building it in the child could allocate.
        const std::string outName = start.out ? start.out : out_.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec.
            const int in = ::open("/dev/null", O_RDONLY);
            // Opened by the child before setpriv runs, so the output files can be written even
            // when the converter itself could not create them.
            const int out = start.outPipeClosed
                                ? outPipe
                                : ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = start.errPipeClosed
                                ? errPipe
                                : ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // The order matters: the files are opened before chdir, so a relative name would still
            // mean the test's folder. rmdir comes after chdir, so the child already stands in the
            // folder that vanishes; it has to be empty for that.
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
                ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0 ||
                (start.removeCwd && ::rmdir(folder.c_str()) != 0))
                _exit(126);
            // Setting the hard limit too keeps an unprivileged converter from raising it again.
            // The limit outlives exec and is set last, after the child's own files are open.
            const rlimit limit{start.limitTo, start.limitTo};
            if (start.limit >= 0 && ::setrlimit(start.limit, &limit) != 0)
                _exit(126);
            ::execvpe(cargs[0], cargs.data(), cenv.data());
            // Reached only if exec failed. 126 for a failed setup and 127 here differ from the 0,
            // 1 and 128 plus signal that the tests expect, so a run that never started is not
            // taken for a result.
            _exit(127);
        }
        // The child has its own copies by now. Left open, each such run would cost the test
        // process a descriptor.
        for (const int end : {outPipe, errPipe})
            if (end >= 0)
                ::close(end);
    }
    ~ConverterRun()
    {
        // Covers a test that leaves early through a failed ASSERT: the child is killed and reaped,
        // so it cannot go on writing into a folder that is being removed.
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        // The overloads with an error code do not throw when a file cannot be removed, as a
        // destructor must not.
        std::error_code ec;
        fs::remove(out_, ec);
        fs::remove(err_, ec);
    }
    // A copy would kill and reap the same process and remove the same two files a second time.
    ConverterRun(const ConverterRun&) = delete;
    ConverterRun& operator=(const ConverterRun&) = delete;

    pid_t Pid() const { return pid_; }

    // Waits for the end.
    void Wait()
    {
        int raw = 0;
        if (::waitpid(pid_, &raw, 0) == pid_) {
            // An exit with 1 gives status 1 and signal 0; a death by SIGKILL gives status -1 and
            // signal 9. So the two fields tell a converter that handled its trouble from one that
            // was struck down.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        }
        // Set even if waitpid found nothing, so that the destructor does not send SIGKILL to a
        // process number that may belong to someone else by then.
        ended_ = true;
        out = ReadFile(out_);
        err = ReadFile(err_);
    }

    // Waits for the end, but no longer than a minute: for runs that could
    // hang (on a FIFO).
    void WaitAtMostAMinute()
    {
        // 60000 rounds with a sleep of one millisecond make about a minute, somewhat more in
        // practice because each sleep may overrun.
        for (int i = 0; i < 60000; ++i) {
            int raw = 0;
            // With WNOHANG the call returns 0 while the child still runs, so only the child's own
            // number means that it has ended and raw is filled.
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                ended_ = true;
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
                break;
            }
            ::usleep(1000);
        }
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            // The second waitpid has reaped the child, so the destructor has nothing left to kill.
            ended_ = true;
            // No test expects -2, so a hang fails the check of the status, and it can be told from
            // the -1 of a run ended by a signal.
            status = -2; // hung
        }
        out = ReadFile(out_);
        err = ReadFile(err_);
    }

    int status = -1; // the exit status; -1 when there is none
    int signal = 0;  // the signal that ended it, if one did
    std::string out, err;

private:
    // Beside the test's folder, so that it sees only the converter's files.
    static fs::path OutputName(const char* what)
    {
        // The process number keeps test programs that run side by side apart, the counter the runs
        // within one. As each call counts up, the first run of process 4711 gets zf-run-4711-1.out
        // and zf-run-4711-2.err.
        return fs::temp_directory_path() / ("zf-run-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(++count_) + "." + what);
    }

    static inline int count_ = 0;
    fs::path out_, err_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Ü Ä Ö ß ; a line of a customer list, and its UTF-8.
const std::string kLine = "10001;M\xFCller;J\xFCrgen;Hauptstra\xDF"
                          "e 5;50667;K\xF6ln\r\n";
// The literal is cut after \x9F because the "e" that follows is a hex digit and would be read as
// part of the escape. Four letters grow from one byte to two, so a line of 46 bytes becomes 50,
// which gives 69000 and 75000 bytes for 1500 lines.
const std::string kLineUtf8 = "10001;M\xC3\xBCller;J\xC3\xBCrgen;Hauptstra\xC3\x9F"
                              "e 5;50667;K\xC3\xB6ln\r\n";
// Differs from any converted text used here, so a target that was replaced or cut short shows up
// in a comparison.
const std::string kOldTarget = "alter Inhalt\r\n";
constexpr int kFaultLines = 1500; // 69 kB, its target 75 kB

std::string CannotConvert(const fs::path& source)
{
    // Ends in a space: the caller appends the reason and the newline. The path is printed as the
    // converter was given it, relative or in full.
    return "zeichenfluss-convert: Die Datei " + source.string() +
           " konnte nicht umgewandelt werden. ";
}

std::string NotWritten(const fs::path& target)
{
    return "zeichenfluss-convert: Die Zieldatei " + target.string() +
           " konnte nicht geschrieben werden. ";
}

// --- Faults --------------------------------------------------------------

class CliFaults;

// One row of the table: how to cause a fault, what the converter must say about it and how to take
// it away again. The functions are plain pointers, so the lambdas in the table cannot capture and
// reach the folder through their parameter.
struct CliFault {
    const char* name;
    std::optional<std::string> (*make)(CliFaults& t); // a reason to skip, or nothing
    std::string message;                              // standard error, after the program's name
    // Has to bring the folder back to where a second run with the same user and arguments
    // succeeds.
    void (*mend)(CliFaults& t);
    bool asUser = false;
    const char* inject = nullptr; // see Start
    const char* fstatFails = nullptr;
};

// Fixture for one faulty run followed by a sound one in the same folder. SetUp gives every row a
// source and an old target, and the row's make function then spoils one of them, the folder or the
// file system below.
class CliFaults : public testing::TestWithParam<CliFault> {
public:
    void SetUp() override
    {
        // Opened to everyone, because rows with asUser set convert as a user who does not own the
        // folder.
        fs::permissions(dir.path(), fs::perms::all);
        // The canonical path has no symbolic links left in it, so the rows that mount or set flags
        // act on the real folder.
        Place(fs::canonical(dir.path()));
    }

    // Also called by a row that moves the test into a freshly mounted folder. From then on folder,
    // source and target all point there, while dir still names the outer folder that is compared
    // as a whole.
    void Place(const fs::path& at)
    {
        folder = at;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::all);
        source = folder / "kunden.csv";
        target = folder / "kunden-utf8.csv";
        WriteSource();
        WriteFile(target, kOldTarget);
    }
    void WriteSource() { WriteFile(source, hostileinput::Repeat(kLine, kFaultLines)); }

    // Members are destroyed in reverse order, so mount goes before the folder that contains the
    // mount point.
    TempDir dir;
    testfiles::Mount mount;
    fs::path folder, source, target;
};

// Goes through two stages: the run with the fault must fail and change nothing, then the fault is
// mended and the same command must succeed. The second stage shows that the failure came from the
// fault and left nothing that blocks a later run.
TEST_P(CliFaults, EndInAMessageOnStandardErrorAndLeaveEveryFileAsItWas)
{
    const CliFault& fault = GetParam();
    // Asked first, since without strace the exec would fail with 127 and look like a fault of the
    // converter.
    if (fault.inject && std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed (Debian package strace)";
    if (const auto why = fault.make(*this))
        GTEST_SKIP() << *why;
    // Taken after make, which itself replaces, mounts or removes files, and compared before mend
    // changes them again.
    const auto before = Snapshot(dir.path());
    ConverterRun failing(
        folder, {"kunden.csv"},
        Start{.asUser = fault.asUser, .inject = fault.inject, .fstatFails = fault.fstatFails});
    // A plain wait could block for good: opening a FIFO for reading waits for a writer, and none
    // ever comes.
    failing.WaitAtMostAMinute();
    EXPECT_EQ(failing.status, 1) << failing.err;
    EXPECT_EQ(failing.out, "") << "no success message";
    // The whole of standard error is compared, so an additional line or a warning fails the test
    // as well.
    EXPECT_EQ(failing.err, "zeichenfluss-convert: " + fault.message + "\n");
    EXPECT_EQ(Snapshot(dir.path()), before) << "a file changed, or one was left behind";

    fault.mend(*this);
    // Keeps the user but drops the injected faults, which belong to the failing run alone.
    ConverterRun sound(folder, {"kunden.csv"}, fault.asUser);
    sound.Wait();
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_EQ(sound.out, "kunden-utf8.csv\n");
    // Compared inside EXPECT_TRUE, so that a mismatch does not print 75 kB twice.
    EXPECT_TRUE(ReadFile(target) == hostileinput::Repeat(kLineUtf8, kFaultLines));
}

void RemakeSource(CliFaults& t)
{
    // The source may be a folder, a FIFO or a link here. remove_all takes away a link itself, not
    // what it points to; writing without this step would go through the link, for instance into
    // /dev/null.
    fs::remove_all(t.source);
    t.WriteSource();
}

// For rows whose fault lives in the converter's process and ends with it: mend is called without a
// check, so it needs a function.
void Nothing(CliFaults&) {}

// The messages of a source that failed and of a target that could not be
// written for a reason the messages do not spell out.
std::string SourceFailed(const std::string& error)
{
    return "Die Datei kunden.csv konnte nicht umgewandelt werden. " + error;
}
std::string TargetFailed(const std::string& error)
{
    return "Die Zieldatei kunden-utf8.csv konnte nicht geschrieben werden. " + error;
}

// Shared by two rows: a folder closed by its permissions and one closed by the immutable flag must
// read the same to the user.
const std::string kFolderRefuses =
    "Die Zieldatei kunden-utf8.csv kann nicht angelegt werden, weil Sie in ihren Ordner nicht "
    "schreiben d\xC3\xBCrfen. Kopieren Sie die Quelldatei in einen Ordner, in dem Sie schreiben "
    "d\xC3\xBCrfen, und wandeln Sie sie dort um. Fehler 70: Zugriff verweigert";

// The last argument turns each row's name into the name of its test, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CliFaults,
    testing::Values(
        CliFault{"DiskFull",
                 [](CliFaults& t) -> std::optional<std::string> {
                     std::string why;
                     if (!t.mount.Tmpfs(t.folder / "klein", "size=256k", why))
                         return why;
                     // Must follow the mount. Files written into the folder earlier would lie
                     // hidden below the mounted file system.
                     t.Place(t.folder / "klein");
                     // Of the 256 KiB the source takes about 67 and this filler 150, so less than
                     // 39 are left for a target of 73. Once mend removes the filler about 188 are
                     // free, and the same conversion fits.
                     WriteFile(t.folder / "fuellung", std::string(150 * 1024, 'f'));
                     return {};
                 },
                 "Die Zieldatei kunden-utf8.csv kann nicht geschrieben werden, weil der "
                 "Datentr\xC3\xA4ger voll ist. Schaffen Sie dort Platz und versuchen Sie es "
                 "erneut. Fehler 61: Datentr\xC3\xA4ger voll",
                 [](CliFaults& t) { fs::remove(t.folder / "fuellung"); }},
        CliFault{"ReadOnlyFolder",
                 [](CliFaults& t) -> std::optional<std::string> {
                     std::string why;
                     // Done after SetUp has written the source and the old target, as nothing can
                     // be written below this folder afterwards.
                     if (!t.mount.ReadOnlyBind(t.folder, why))
                         return why;
                     return {};
                 },
                 "Die Zieldatei kunden-utf8.csv kann nicht geschrieben werden, weil der "
                 "Datentr\xC3\xA4ger schreibgesch\xC3\xBCtzt ist (etwa eine CD oder ein gesperrter "
                 "USB-Stick). Kopieren Sie die Quelldatei auf einen beschreibbaren "
                 "Datentr\xC3\xA4ger und wandeln Sie sie dort um. Fehler 70: "
                 "Schreibgesch\xC3\xBCtzter Datentr\xC3\xA4ger",
                 [](CliFaults& t) { t.mount.Undo(); }},
        CliFault{"FolderWithoutWritePermission",
                 [](CliFaults& t) -> std::optional<std::string> {
                     fs::permissions(t.folder, fs::perms::all);
                     // Leaves rwxr-xr-x. The owner may still write, the unprivileged user may read
                     // and enter the folder but not create a file in it.
                     fs::permissions(t.folder, fs::perms::group_write | fs::perms::others_write,
                                     fs::perm_options::remove);
                     if (::geteuid() != 0)
                         return "needs root, to convert as another user than the folder's";
                     return {};
                 },
                 kFolderRefuses, [](CliFaults& t) { fs::permissions(t.folder, fs::perms::all); },
                 true},
        CliFault{"ImmutableFolder",
                 [](CliFaults& t) -> std::optional<std::string> {
                     // system returns 0 when the command succeeded, so any other value means the
                     // flag was not set. The flag binds root as well, which is why this row does
                     // not change the user.
                     if (std::system(("chattr +i '" + t.folder.string() + "' 2>/dev/null").c_str()))
                         return "chattr +i is refused here (needs root and a file system "
                                "that keeps the flag)";
                     return {};
                 },
                 kFolderRefuses,
                 [](CliFaults& t) {
                     // ASSERT_EQ works here because the lambda returns nothing. The flag has to
                     // go, or neither the second run nor the removal of the folder could succeed.
                     ASSERT_EQ(std::system(("chattr -i '" + t.folder.string() + "'").c_str()), 0);
                 }},
        CliFault{"TargetInUse",
                 [](CliFaults& t) -> std::optional<std::string> {
                     // A mount point cannot be renamed over: the system's
                     // "busy", as for a file another program holds on Windows.
                     std::string why;
                     WriteFile(t.dir / "gehalten", kOldTarget);
                     // The file laid over the target has the same text as the old target, and it
                     // is there before the snapshot, so the folder looks the same before and after
                     // the failing run.
                     if (!t.mount.Bind(t.dir / "gehalten", t.target, why))
                         return why;
                     return {};
                 },
                 "Die Zieldatei kunden-utf8.csv wird gerade von einem anderen Programm "
                 "verwendet. Schlie\xC3\x9F"
                 "en Sie die Datei dort und versuchen Sie es erneut. Fehler 70: Die Datei wird "
                 "von einem anderen Programm verwendet.",
                 [](CliFaults& t) { t.mount.Undo(); }},
        CliFault{"RenameNotSupported", [](CliFaults&) -> std::optional<std::string> { return {}; },
                 TargetFailed("Fehler 445: Der Datentr\xC3\xA4ger unterst\xC3\xBCtzt diesen "
                              "Vorgang nicht."),
                 Nothing, false, "rename,renameat,renameat2:error=ENOSYS"},
        CliFault{"SourceStatusUnreadable",
                 [](CliFaults&) -> std::optional<std::string> { return {}; },
                 SourceFailed("Fehler 57: Ger\xC3\xA4te-E/A-Fehler"), Nothing, false, nullptr,
                 "kunden.csv"},
        CliFault{"TargetIsAFolder",
                 [](CliFaults& t) -> std::optional<std::string> {
                     fs::remove(t.target);
                     fs::create_directory(t.target);
                     // A file inside lets the snapshot show that the folder was not emptied or
                     // replaced on the way to the message.
                     WriteFile(t.target / "drin.csv", "bleibt");
                     return {};
                 },
                 TargetFailed("Fehler 75: Unter dem Namen der Zieldatei gibt es bereits einen "
                              "Ordner."),
                 [](CliFaults& t) { fs::remove_all(t.target); }},
        CliFault{"SourceIsAFolder",
                 [](CliFaults& t) -> std::optional<std::string> {
                     fs::remove(t.source);
                     fs::create_directory(t.source);
                     return {};
                 },
                 SourceFailed("Fehler 75: Das ist ein Ordner, keine Datei."), RemakeSource},
        CliFault{
            "SourceIsAFifo",
            [](CliFaults& t) -> std::optional<std::string> {
                fs::remove(t.source);
                // The name had to be freed first, as mkfifo fails on one that exists.
                if (::mkfifo(t.source.c_str(), 0644) != 0)
                    return std::string("mkfifo failed");
                return {};
            },
            SourceFailed(
                "Fehler 75: Das ist eine benannte Pipe (FIFO), keine gew\xC3\xB6hnliche Datei."),
            RemakeSource},
        CliFault{
            "SourceIsADevice",
            [](CliFaults& t) -> std::optional<std::string> {
                fs::remove(t.source);
                // A link reaches a device without mknod, which would need root. The converter has
                // to judge what the link leads to and not the link.
                fs::create_symlink("/dev/null", t.source);
                return {};
            },
            SourceFailed("Fehler 75: Das ist ein Ger\xC3\xA4t, keine gew\xC3\xB6hnliche Datei."),
            RemakeSource},
        CliFault{"SourceIsABrokenLink",
                 [](CliFaults& t) -> std::optional<std::string> {
                     fs::remove(t.source);
                     // The link exists but its goal does not, so opening the source fails as if
                     // the file were missing.
                     fs::create_symlink("fehlt.csv", t.source);
                     return {};
                 },
                 SourceFailed("Fehler 53: Datei nicht gefunden"), RemakeSource},
        CliFault{"SourceIsUnreadable",
                 [](CliFaults& t) -> std::optional<std::string> {
                     // Root reads a file whatever its permissions say, so this row runs as the
                     // unprivileged user. Without root the tests' own user owns the file and is
                     // refused just the same.
                     fs::permissions(t.source, fs::perms::none);
                     return {};
                 },
                 SourceFailed("Fehler 70: Zugriff verweigert"),
                 [](CliFaults& t) {
                     // The second run needs read permission for others when it runs as the
                     // unprivileged user, and for the owner when the tests do not run as root.
                     fs::permissions(t.source, fs::perms::owner_read | fs::perms::others_read);
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// A source on a mount whose file system process has died: the medium is
// gone, not the file, and the number says so.
TEST(CliDeadMount, SaysTheDeviceIsUnavailable)
{
    TempDir dir;
    const fs::path folder = fs::canonical(dir.path());
    // The real folder stays reachable under its own name, so the source can be checked after the
    // mount on "stick" has died.
    fs::create_directory(folder / "echt");
    WriteFile(folder / "echt" / "kunden.csv", kLine);
    testfiles::HungMount mount;
    if (std::string why; !mount.Mount(folder / "echt", folder / "stick", why))
        GTEST_SKIP() << why;
    // Killed before the converter starts, so that its very first access already meets the dead
    // mount.
    mount.Kill();
    ConverterRun run(folder, {"stick/kunden.csv"});
    run.WaitAtMostAMinute();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "zeichenfluss-convert: Die Datei stick/kunden.csv konnte nicht "
                       "umgewandelt werden. Fehler 68: Ger\xC3\xA4t nicht verf\xC3\xBCgbar\n");
    // The mount is taken down first, then the real folder is read directly: the source is intact
    // and no target or temporary file stands beside it.
    mount.Undo();
    EXPECT_EQ(ReadFile(folder / "echt" / "kunden.csv"), kLine);
    EXPECT_EQ(testfiles::Listing(folder / "echt"), testfiles::ListingOf({"kunden.csv"}));
}

// --- Faults of the run as a whole --------------------------------------------

// kunden.csv (69 kB, beside its old target) and klein.csv after it: whatever
// befalls the one, the other still converts, and nothing half-written or
// temporary is left.
class RunFaults;

// One row: how to prepare the run and what it must print and return. Unlike CliFault it expects
// the rest of the arguments to be converted, so there is nothing to mend.
struct RunFault {
    const char* name;
    // Prepares the folder and the start; a reason to skip, or nothing.
    std::optional<std::string> (*make)(RunFaults& t);
    int status;
    // A function and not a string, because one row prints full paths that are known only once the
    // test's folder exists.
    std::string (*out)(const RunFaults& t); // all of standard output
    std::string (*err)(const RunFaults& t); // all of standard error
    bool firstConverted;                    // else the old target stays
};

// Each fault is tried twice: the flag in the tuple says whether the converter has to give its new
// target a name from the start.
class RunFaults : public testing::TestWithParam<std::tuple<RunFault, bool>> {
public:
    void SetUp() override
    {
        folder = fs::canonical(dir.path());
        WriteFile(folder / "kunden.csv", Source());
        WriteFile(folder / "kunden-utf8.csv", kOldTarget);
        WriteFile(folder / "klein.csv", kSmall);
        // Set before make runs, so a row must change single fields of start and not replace it as
        // a whole.
        start.named = std::get<1>(GetParam());
    }

    static std::string Source() { return hostileinput::Repeat(kLine, kFaultLines); }
    static std::string Converted() { return hostileinput::Repeat(kLineUtf8, kFaultLines); }
    // A target as the converter names it: beside its source as given.
    static std::string Printed(const char* name) { return std::string(name) + "\n"; }

    static constexpr const char* kSmall = "Stra\xDF"
                                          "e\r\n\r\n";
    // The source ends in an empty line and its target does not: the expected text has one line end
    // where kSmall has two.
    static constexpr const char* kSmallUtf8 = "Stra\xC3\x9F"
                                              "e\r\n";
    // The second folder lies outside the one whose listing is compared, so a starting folder made
    // there does not disturb the check.
    TempDir dir, elsewhere;
    fs::path folder;
    fs::path cwd; // where the run starts, the folder unless set
    std::vector<std::string> args{"kunden.csv", "klein.csv"};
    Start start;
};

TEST_P(RunFaults, LeaveEveryOtherFileAsItWasAndConvertTheRest)
{
    const RunFault& fault = std::get<0>(GetParam());
    if (const auto why = fault.make(*this))
        GTEST_SKIP() << *why;
    // klein-utf8.csv is the one file a run may add; kunden-utf8.csv exists already as the old
    // target. The rest is read from the folder after make, so additional files of a row are
    // expected too.
    std::vector<std::string> names{"klein-utf8.csv"}; // what is there afterwards
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    const std::string listing = testfiles::ListingOf(names);
    ConverterRun run(cwd.empty() ? folder : cwd, args, start);
    run.WaitAtMostAMinute();
    // Writing past the file size limit or into a pipe without a reader raises a signal that ends a
    // process by default. This demands that the converter turns both into ordinary errors and goes
    // on with the next file.
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, fault.status) << run.err;
    EXPECT_EQ(run.out, fault.out(*this));
    EXPECT_EQ(run.err, fault.err(*this));
    EXPECT_TRUE(ReadFile(folder / "kunden.csv") == Source()) << "the source changed";
    EXPECT_EQ(ReadFile(folder / "klein.csv"), kSmall);
    if (fault.firstConverted)
        EXPECT_TRUE(ReadFile(folder / "kunden-utf8.csv") == Converted());
    else
        EXPECT_EQ(ReadFile(folder / "kunden-utf8.csv"), kOldTarget) << "the old target changed";
    EXPECT_EQ(ReadFile(folder / "klein-utf8.csv"), kSmallUtf8);
    EXPECT_EQ(testfiles::Listing(folder), listing) << "a file was left behind";
}

std::string Refused(const char* source, const std::string& error)
{
    return CannotConvert(source) + error + "\n";
}

// What a run says when standard output takes neither target's name: each
// name on standard error with `error`, the reason.
std::string NamesNotPrinted(const std::string& error)
{
    std::string err;
    // In the order of the arguments, since the run reports each file as it comes to it.
    for (const char* target : {"kunden-utf8.csv", "klein-utf8.csv"})
        err += "zeichenfluss-convert: Der Name der Zieldatei " + std::string(target) +
               " konnte nicht ausgegeben werden. " + error + "\n";
    return err;
}

std::string AlreadyWritten(const char* target)
{
    // Cut after \xBC because the "b" that follows would count as a hex digit.
    return "Fehler 58: Die Zieldatei " + std::string(target) +
           " wurde in diesem Aufruf bereits geschrieben und wird nicht \xC3\xBC"
           "berschrieben.";
}

// Eight faults, each with and without named targets, give sixteen tests.
INSTANTIATE_TEST_SUITE_P(
    Table, RunFaults,
    testing::Combine(
        testing::Values(
            // The target outgrows the file size limit; klein.csv fits.
            RunFault{"FileSizeLimit",
                     [](RunFaults& t) -> std::optional<std::string> {
                         t.start.limit = RLIMIT_FSIZE;
                         // The target would need 75000 bytes and is stopped at 32768, while
                         // klein-utf8.csv takes 9. The source was written by the test process, to
                         // which the limit does not apply.
                         t.start.limitTo = 32 * 1024;
                         return {};
                     },
                     1, [](const RunFaults& t) { return t.Printed("klein-utf8.csv"); },
                     [](const RunFaults&) {
                         return NotWritten("kunden-utf8.csv") +
                                "Fehler 61: Die Datei ist zu gro\xC3\x9F.\n";
                     },
                     false},
            // The message about fehlt.csv goes nowhere; the run goes on.
            RunFault{"StandardErrorClosed",
                     [](RunFaults& t) -> std::optional<std::string> {
                         t.start.errPipeClosed = true;
                         // The missing file comes first, so a converter that gave up when its
                         // message could not be written would leave both later targets undone.
                         t.args = {"fehlt.csv", "kunden.csv", "klein.csv"};
                         return {};
                     },
                     1,
                     [](const RunFaults& t) {
                         return t.Printed("kunden-utf8.csv") + t.Printed("klein-utf8.csv");
                     },
                     [](const RunFaults&) { return std::string(); }, true},
            // Both convert, but their names are lost: each is said on
            // standard error, and the run fails.
            RunFault{"StandardOutputFull",
                     [](RunFaults& t) -> std::optional<std::string> {
                         // Asked beforehand because the child opens its output with O_CREAT: run
                         // as root, it would otherwise make an ordinary file of that name.
                         if (!fs::exists("/dev/full"))
                             return std::string("no /dev/full");
                         t.start.out = "/dev/full";
                         return {};
                     },
                     1, [](const RunFaults&) { return std::string(); },
                     [](const RunFaults&) {
                         return NamesNotPrinted("Fehler 61: Datentr\xC3\xA4ger voll");
                     },
                     true},
            // The reader of standard output is gone (`... | head -0`).
            RunFault{"StandardOutputClosed",
                     [](RunFaults& t) -> std::optional<std::string> {
                         t.start.outPipeClosed = true;
                         return {};
                     },
                     1, [](const RunFaults&) { return std::string(); },
                     [](const RunFaults&) {
                         return NamesNotPrinted(
                             "Fehler 57: Die lesende Seite der Pipe ist geschlossen.");
                     },
                     true},
            RunFault{"SameNameTwice",
                     [](RunFaults& t) -> std::optional<std::string> {
                         // The second mention is refused, but the target from the first stays, and
                         // klein.csv is still converted.
                         t.args = {"kunden.csv", "kunden.csv", "klein.csv"};
                         return {};
                     },
                     1,
                     [](const RunFaults& t) {
                         return t.Printed("kunden-utf8.csv") + t.Printed("klein-utf8.csv");
                     },
                     [](const RunFaults&) {
                         return Refused("kunden.csv", AlreadyWritten("kunden-utf8.csv"));
                     },
                     true},
            // Two sources, one target name: the second would overwrite the
            // first one's result.
            RunFault{"EndingInCapitals",
                     [](RunFaults& t) -> std::optional<std::string> {
                         WriteFile(t.folder / "kunden.CSV", "anders\r\n");
                         // Where case is ignored, the write above went into kunden.csv itself and
                         // no second name appears in the listing, so the row cannot be tried.
                         if (testfiles::Listing(t.folder).find("kunden.CSV") == std::string::npos)
                             return std::string("this file system ignores letter case");
                         t.args = {"kunden.csv", "kunden.CSV", "klein.csv"};
                         return {};
                     },
                     1,
                     [](const RunFaults& t) {
                         return t.Printed("kunden-utf8.csv") + t.Printed("klein-utf8.csv");
                     },
                     [](const RunFaults&) {
                         return Refused("kunden.CSV", AlreadyWritten("kunden-utf8.csv"));
                     },
                     true},
            RunFault{"ThroughALinkedFolder",
                     [](RunFaults& t) -> std::optional<std::string> {
                         // The link leads back to the folder it lies in, so hier/kunden.csv is the
                         // same file under another path. Comparing the paths as text would not
                         // notice that both targets are one.
                         fs::create_directory_symlink(".", t.folder / "hier");
                         t.args = {"kunden.csv", "hier/kunden.csv", "klein.csv"};
                         return {};
                     },
                     1,
                     [](const RunFaults& t) {
                         return t.Printed("kunden-utf8.csv") + t.Printed("klein-utf8.csv");
                     },
                     [](const RunFaults&) {
                         return Refused("hier/kunden.csv", AlreadyWritten("hier/kunden-utf8.csv"));
                     },
                     true},
            // Started in a folder that is gone: "kunden.csv" names no file
            // anywhere, klein.csv by its full name still converts.
            RunFault{
                "WorkingFolderDeleted",
                [](RunFaults& t) -> std::optional<std::string> {
                    // Made empty, outside the compared folder, and removed by the child itself
                    // after it has entered it.
                    t.cwd = t.elsewhere.path() / "weg";
                    fs::create_directory(t.cwd);
                    t.start.removeCwd = true;
                    t.args = {"kunden.csv", (t.folder / "klein.csv").string()};
                    return {};
                },
                1, [](const RunFaults& t) { return (t.folder / "klein-utf8.csv").string() + "\n"; },
                [](const RunFaults&) {
                    return std::string("zeichenfluss-convert: Die Datei kunden.csv konnte "
                                       "nicht umgewandelt werden. Fehler 76: Pfad nicht "
                                       "gefunden\n");
                },
                false}),
        testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_Named" : "_Unnamed");
    });

// Under any limit of the address space from where the program can start at
// all: a conversion either succeeds or fails with error 7, never ends in a
// signal (bad_alloc in a thread or while reporting), and leaves no partial
// file. The band where threads and their buffers no longer fit lies inside.
class MemoryLimit : public testing::TestWithParam<bool> {};

// Tries one limit after another and accepts success or the memory message at each, since the exact
// size at which a conversion starts to fit depends on the system.
TEST_P(MemoryLimit, ConvertsOrSaysThereIsNotEnoughMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory takes the address space";
#endif
    TempDir dir;
    const fs::path folder = fs::canonical(dir.path());
    constexpr int kLines = 90000; // 4 MB: counted by several threads, written by the io thread
    const std::string source = hostileinput::Repeat(kLine, kLines);
    const std::string converted = hostileinput::Repeat(kLineUtf8, kLines);
    WriteFile(folder / "gross.csv", source);
    WriteFile(folder / "klein.csv", "\xE4\r\n");
    const std::string notEnough = "Fehler 7: Nicht gen\xC3\xBCgend Speicher\n";
    int converting = 0;
    // From 8 to 40 MiB in steps of 256 KiB, which makes 129 runs for each of the two kinds of
    // target.
    for (rlim_t kib = 8 * 1024; kib <= 40 * 1024; kib += 256) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        // Both targets are put back before each run, or a result from the previous limit could
        // pass for one of this run.
        WriteFile(folder / "gross-utf8.csv", kOldTarget);
        fs::remove(folder / "klein-utf8.csv");
        ConverterRun run(folder, {"gross.csv", "klein.csv"},
                         Start{.named = GetParam(), .limit = RLIMIT_AS, .limitTo = kib * 1024});
        run.WaitAtMostAMinute();
        ASSERT_EQ(run.signal, 0) << run.err;
        // 126 or 127 would mean that the program did not start at all, which must not count as a
        // conversion that ran out of memory.
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << ": " << run.err;
        if (run.status == 0) {
            ++converting;
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(ReadFile(folder / "gross-utf8.csv") == converted);
            EXPECT_EQ(ReadFile(folder / "klein-utf8.csv"), "\xC3\xA4\r\n");
        } else {
            ASSERT_FALSE(run.err.empty());
            // One file or both may have failed, so every line of standard error is checked by
            // itself. Each piece includes its newline, because notEnough ends in one.
            for (std::size_t at = 0; at < run.err.size();) {
                const std::size_t end = run.err.find('\n', at) + 1;
                EXPECT_TRUE(run.err.substr(at, end - at).ends_with(notEnough)) << run.err;
                at = end;
            }
            const std::string target = ReadFile(folder / "gross-utf8.csv");
            // The run also fails when klein.csv alone did not fit, so gross-utf8.csv may be
            // complete. What it may not be is anything between the old and the new text.
            EXPECT_TRUE(target == kOldTarget || target == converted);
        }
        EXPECT_TRUE(ReadFile(folder / "gross.csv") == source);
        const std::string listing = testfiles::Listing(folder);
        // klein-utf8.csv may be missing after a failure; any other name would be a leftover of the
        // converter.
        EXPECT_TRUE(listing == "gross-utf8.csv\ngross.csv\nklein-utf8.csv\nklein.csv\n" ||
                    listing == "gross-utf8.csv\ngross.csv\nklein.csv\n")
            << listing;
    }
    // Without this the test would pass even if every single run had failed for lack of memory.
    EXPECT_GT(converting, 0) << "never enough memory to convert";
}

INSTANTIATE_TEST_SUITE_P(Files, MemoryLimit, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Named" : "Unnamed");
});

// A path longer than the system takes in one call is refused as such, and
// nothing is written beside it. The folders are made one inside the other,
// as no single call could name the deepest.
TEST(LongPath, IsRefusedAsTooLong)
{
    TempDir dir;
    const fs::path folder = fs::canonical(dir.path());
    // Long enough to need few levels, and still below the 255 bytes that common file systems allow
    // for one name.
    const std::string level(200, 't');
    int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string relative;
    // With a folder path of 20 bytes and 201 bytes for each level including its slash, 21 levels
    // are needed: relative is then 4221 bytes long, above the 4096 of PATH_MAX on Linux.
    while (folder.string().size() + relative.size() < PATH_MAX) {
        ASSERT_EQ(::mkdirat(at, level.c_str(), 0755), 0);
        // The next folder is opened through the descriptor of the current one, which is closed
        // only afterwards. So each call sees a single short name, however deep the folder lies.
        const int next = ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        ASSERT_GE(at = next, 0);
        relative += level + "/";
    }
    const int file = ::openat(at, "kunden.csv", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "M\xFCller\r\n", 8), 8);
    ::close(file);
    // A second, ordinary source shows that the refusal of the first does not end the run.
    WriteFile(folder / "klein.csv", "a");

    ConverterRun run(folder, {relative + "kunden.csv", "klein.csv"});
    run.Wait();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "klein-utf8.csv\n");
    EXPECT_EQ(run.err,
              CannotConvert(relative + "kunden.csv") + "Fehler 52: Der Pfad ist zu lang.\n");
    // The deepest folder holds the source alone.
    DIR* const deepest = ::fdopendir(at);
    // The stream takes over the descriptor in at, so closedir closes it too and at must not be
    // closed again.
    ASSERT_TRUE(deepest);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(deepest))
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
            names.emplace_back(e->d_name);
    ::closedir(deepest);
    // Neither a target nor a temporary file was made next to the source.
    EXPECT_EQ(names, std::vector<std::string>{"kunden.csv"});
}

// --- Signals -------------------------------------------------------------

// A large source and an old target, and the converter interrupted halfway.
class Interrupt : public testing::Test {
protected:
    void SetUp() override
    {
        // The progress of a running conversion is read from the descriptors of its process, so
        // without /proc there would be no way to tell when it is halfway.
        if (!fs::is_directory("/proc/self/fd"))
            GTEST_SKIP() << "needs /proc to see how far the conversion is";
        folder = fs::canonical(dir.path());
        source = folder / "gross.csv";
        target = folder / "gross-utf8.csv";
        WriteFile(source, hostileinput::Repeat(kLine, kBigLines));
        WriteFile(target, kOldTarget);
        before = Snapshot(folder);
    }

    // Runs the converter and sends `sig` once its new target has bytes,
    // while it is still writing (stopped meanwhile); else tries again.
    // Returns the run that got the signal, ended, or none.
    std::unique_ptr<ConverterRun> SignalHalfway(int sig, bool* unnamed = nullptr)
    {
        // Whether a run is caught in time depends on the scheduler, so a miss is no failure yet;
        // ten misses in a row are.
        for (int attempt = 0; attempt < 10; ++attempt) {
            auto run = std::make_unique<ConverterRun>(folder, std::vector<std::string>{"gross.csv"},
                                                      start);
            if (run->Pid() <= 0)
                return nullptr;
            // Polls without a pause to catch the first bytes. The source and the old target are
            // excluded, because they lie in the same folder and must not be taken for the new
            // target.
            while (NewTargetOf(run->Pid(), folder, {source, target}).size <= 0) {
                int raw = 0;
                // A converter that ends before a byte was seen has to end the loop as well.
                if (::waitpid(run->Pid(), &raw, WNOHANG) == run->Pid())
                    break;
            }
            ::kill(run->Pid(), SIGSTOP);
            // Measured once more, because the converter went on writing between the last look and
            // the stop.
            const NewTarget written = NewTargetOf(run->Pid(), folder, {source, target});
            const auto whole = static_cast<long long>(kBigLines * kLineUtf8.size());
            // Of the 50,000,000 bytes of the whole target at least one and not all must be there.
            // With all of them written, the converter might already be putting the target in its
            // place.
            const bool halfway = written.size > 0 && written.size < whole;
            if (halfway) {
                ::kill(run->Pid(), sig);
                if (unnamed)
                    *unnamed = written.unnamed;
            }
            ::kill(run->Pid(), SIGCONT);
            run->Wait();
            if (halfway)
                return run;
            // The missed run may have finished and replaced the old target, which the next attempt
            // and the snapshot in before rely on.
            WriteFile(target, kOldTarget);
        }
        return nullptr;
    }

    // Afterwards a sound conversion succeeds.
    void ConvertSoundly()
    {
        // Uses the same start options, so the run after a named target is a named one too.
        ConverterRun sound(folder, {"gross.csv"}, start);
        sound.Wait();
        EXPECT_EQ(sound.status, 0) << sound.err;
        EXPECT_TRUE(ReadFile(target) == hostileinput::Repeat(kLineUtf8, kBigLines));
        EXPECT_EQ(testfiles::Listing(folder), "gross-utf8.csv\ngross.csv\n");
    }

    static constexpr int kBigLines = 1000000; // 46 MB
    TempDir dir;
    fs::path folder, source, target;
    std::map<std::string, std::string> before;
    Start start;
};

// Each signal that ends a run, with a new target without a name and with a
// named one (as on a file system without unnamed files).
class Interrupted : public Interrupt,
                    public testing::WithParamInterface<std::tuple<testfiles::SignalCase, bool>> {};

TEST_P(Interrupted, HalfwayLeavesTheOldTargetAndNoTemporaryFile)
{
    const auto& [signal, named] = GetParam();
    const int sig = signal.signal;
    // Has to be set before SignalHalfway, which starts the converter with these options.
    start.named = named;
    bool unnamed = false;
    const auto run = SignalHalfway(sig, &unnamed);
    ASSERT_TRUE(run) << "the conversion never was caught halfway";
    // Makes sure the run really took the way this case is about, as otherwise both cases could
    // test the same one.
    EXPECT_EQ(unnamed, !named);
    // The shell's convention for a run ended by a signal: SIGINT, number 2, gives 130 and SIGTERM,
    // number 15, gives 143. That signal stays 0 shows the converter exited by itself after
    // cleaning up.
    EXPECT_EQ(run->status, 128 + sig) << run->err;
    EXPECT_EQ(run->signal, 0);
    EXPECT_EQ(run->out, "");
    EXPECT_EQ(run->err, std::string("zeichenfluss-convert: Die Umwandlung wurde durch das "
                                    "Signal ") +
                            signal.name +
                            " abgebrochen. Es bleibt keine unvollst\xC3\xA4ndige Zieldatei "
                            "zur\xC3\xBC"
                            "ck.\n");
    EXPECT_EQ(Snapshot(folder), before) << "a file changed, or one was left behind";
    ConvertSoundly();
}

INSTANTIATE_TEST_SUITE_P(Table, Interrupted,
                         testing::Combine(testing::ValuesIn(testfiles::EndingSignals()),
                                          testing::Bool()),
                         [](const auto& info) {
                             return testfiles::SignalRowName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_Named" : "_Unnamed");
                         });

// No handler runs for SIGKILL: only a new target without a name is sure to
// leave nothing behind.
TEST_F(Interrupt, KilledHalfwayLeavesNothingWhereTheNewTargetHasNoName)
{
    bool unnamed = false;
    const auto run = SignalHalfway(SIGKILL, &unnamed);
    ASSERT_TRUE(run) << "the conversion never was caught halfway";
    // With a name the temporary file would survive the kill, so there is nothing to demand here.
    if (!unnamed)
        GTEST_SKIP() << "this file system gives the new target a name (no O_TMPFILE)";
    EXPECT_EQ(run->status, -1) << "killed, so no exit status";
    EXPECT_EQ(run->err, "");
    // The system frees a file without a name when the last descriptor to it is closed, which
    // happens on any kind of death.
    EXPECT_EQ(Snapshot(folder), before) << "a file changed, or one was left behind";
    ConvertSoundly();
}

// --- Parallel runs -------------------------------------------------------

TEST(Parallel, TwoRunsOnOneSourceBothSucceedAndLeaveOneCompleteTarget)
{
    TempDir dir;
    const fs::path folder = fs::canonical(dir.path());
    WriteFile(folder / "kunden.csv", hostileinput::Repeat(kLine, 20000));
    const std::string expected = hostileinput::Repeat(kLineUtf8, 20000);
    // The overlap of the two runs differs each time, so the race is repeated. From the second
    // round on a complete target is already there when both start.
    for (int round = 0; round < 50; ++round) {
        ConverterRun a(folder, {"kunden.csv"});
        // Started while the first still runs, since the constructor does not wait for the child.
        ConverterRun b(folder, {"kunden.csv"});
        a.Wait();
        b.Wait();
        ASSERT_EQ(a.status, 0) << "round " << round << ": " << a.err;
        ASSERT_EQ(b.status, 0) << "round " << round << ": " << b.err;
        EXPECT_EQ(a.err + b.err, "");
        // Whichever run finished last, the target must be whole: 20000 lines of 50 bytes, not a
        // mixture of two writers.
        ASSERT_TRUE(ReadFile(folder / "kunden-utf8.csv") == expected) << "round " << round;
        // A leftover temporary file of either run would appear as a third name.
        ASSERT_EQ(testfiles::Listing(folder), "kunden-utf8.csv\nkunden.csv\n") << "round " << round;
    }
}

} // namespace
#endif
