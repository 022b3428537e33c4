#pragma once

// A mount that does not answer, for tests that must not wait for it: bindfs
// mirrors a folder through FUSE, and once its process is stopped every
// request on the mount waits. Needs root, /dev/fuse and bindfs (Debian
// package bindfs); the calls say why they could not mount, for the test to
// skip with. Linux only.
//
// Nothing of it may outlive the test, however the test ends (a timeout's
// SIGKILL, Ctrl+C): a mount left behind, stopped or dead, holds up every
// program on the machine that asks the mount table's drives. So each program
// that includes this header runs, from before main(), in a mount namespace of
// its own whose mounts nobody else sees and which goes with its last process;
// bindfs dies with the test. Mounts at /mnt/zf-hung-PID left by runs that
// had no such namespace are taken away first, once PID has ended.

#ifdef __linux__
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

namespace hungmount_detail {

// The mount points of this namespace, from its table.
inline std::vector<std::string> MountPoints()
{
    std::vector<std::string> points;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        points.push_back(point);
    }
    return points;
}

// The PID in the name /mnt/zf-hung-PID, or 0 for any other path.
inline pid_t OwnerOf(const std::string& path)
{
    static const std::string prefix = "/mnt/zf-hung-";
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 9)
        return 0;
    pid_t pid = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9')
            return 0;
        pid = pid * 10 + (path[i] - '0');
    }
    return pid;
}

inline bool Ended(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Lazily unmounts what earlier runs left at /mnt/zf-hung-PID once PID has
// ended, and removes their empty mount points; the mounts are not asked
// anything, they may not answer.
inline void RemoveStaleMounts()
{
    for (const std::string& point : MountPoints())
        if (const pid_t owner = OwnerOf(point); owner > 0 && Ended(owner))
            ::umount2(point.c_str(), MNT_DETACH);
    if (DIR* folder = ::opendir("/mnt")) {
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string path = std::string("/mnt/") + entry->d_name;
            if (const pid_t owner = OwnerOf(path); owner > 0 && Ended(owner))
                stale.push_back(path);
        }
        ::closedir(folder);
        const std::vector<std::string> points = MountPoints();
        for (const std::string& path : stale)
            if (std::find(points.begin(), points.end(), path) == points.end())
                ::rmdir(path.c_str()); // only if empty
    }
}

// Why no mount can be made without outliving the program, or empty. Run
// before main(), while the process has a single thread, so that all its
// threads and children share the namespace.
inline std::string EnterOwnNamespace()
{
    if (::geteuid() != 0)
        return "mounting a FUSE file system needs root";
    RemoveStaleMounts();
    if (::unshare(CLONE_NEWNS) != 0)
        return "no mount namespace of its own for the test";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "the test's mounts cannot be made private";
    return {};
}

inline const std::string g_cannot = EnterOwnNamespace();

} // namespace hungmount_detail

class HungMount {
public:
    HungMount() = default;
    ~HungMount() { Undo(); }
    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    // `source` mirrored at `at` (made if missing); false with the reason
    // when it cannot be.
    bool Mount(const std::filesystem::path& source, const std::filesystem::path& at,
               std::string& why)
    {
        if (!hungmount_detail::g_cannot.empty())
            return why = hungmount_detail::g_cannot, false;
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return why = "/dev/fuse is missing", false;
        const std::string program = Bindfs();
        if (program.empty())
            return why = "bindfs is not installed (Debian package bindfs)", false;
        std::filesystem::create_directories(at);
        at_ = at;
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0)
            return why = "fork failed", false;
        if (child == 0) {
            // Should the test die, stopped or not, bindfs goes too, and with
            // the namespace's last process the mount; the test may have died
            // before the signal was asked for.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            // Nothing kept in the kernel's caches: once stopped, every
            // request waits, the type of the mount's top folder included.
            ::execl(program.c_str(), program.c_str(), "-f", "-o", "attr_timeout=0,entry_timeout=0",
                    source.c_str(), at.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pid_ = child;
        for (int i = 0; i < 200 && !IsMounted(); ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
                return pid_ = 0, why = "bindfs ended without mounting", false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!IsMounted())
            return why = "bindfs did not mount in time", false;
        return true;
    }

    // From now on every request on the mount waits.
    void Stop() const
    {
        if (pid_ > 0)
            ::kill(pid_, SIGSTOP);
    }

    // The mount answers again; safe from any thread.
    void Wake() const
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
    }

    // bindfs dies: the mount stays, and every request on it fails at once,
    // as on a network mount whose server has gone.
    void Kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

    void Undo()
    {
        if (pid_ > 0) {
            Wake();
            ::umount2(at_.c_str(), MNT_DETACH);
            // bindfs ends once the mount is gone; it is made to after a while.
            bool ended = false;
            for (int i = 0; i < 100 && !ended; ++i) {
                ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!ended)
                Kill();
        } else if (!at_.empty()) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
        pid_ = 0;
        at_.clear();
    }

private:
    static std::string Bindfs()
    {
        const char* path = std::getenv("PATH");
        std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
        for (std::string folder; std::getline(folders, folder, ':');)
            if (!folder.empty() && ::access((folder + "/bindfs").c_str(), X_OK) == 0)
                return folder + "/bindfs";
        return {};
    }

    // Looked up in the mount table: the mount point itself may not answer.
    bool IsMounted() const
    {
        const std::vector<std::string> points = hungmount_detail::MountPoints();
        return std::find(points.begin(), points.end(), at_.native()) != points.end();
    }

    std::filesystem::path at_;
    pid_t pid_ = 0;
};

// Runs `action` on this thread; should it take longer than `limit`,
// `rescue` runs on another one (to wake a mount, so that the test fails
// rather than hangs). Gives the time the action took.
template <class Rescue, class Action>
std::chrono::milliseconds Bounded(std::chrono::milliseconds limit, Rescue rescue, Action action)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, limit, [&] { return done; }))
            rescue();
    });
    const auto start = std::chrono::steady_clock::now();
    action();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return took;
}

} // namespace testfiles
#endif
