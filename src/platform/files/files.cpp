#include "platform/files/files.h"

#include "platform/files/codepage.h"
#include "platform/files/interrupt.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

// Large enough that the 4,096-byte reads of the line counter and the
// per-line writes of the converter cost no system call each.
constexpr std::size_t kBufferSize = 256 * 1024;

// In front of the buffer: room for the start of a line carried over from
// the previous fill, so that a viewed line part stays in one piece.
constexpr std::size_t kCarryRoom = kLineViewMax;

// A replacement's written bytes are sent on to the disk in steps of this.
constexpr std::int64_t kWriteBackEvery = 8 << 20;

// Behind the buffer: bytes a caller may read past the end of a view.
constexpr std::size_t kTailRoom = 64;

// Reads and writes start page-aligned: the system copies between its page
// cache and a buffer aligned like it several times faster.
constexpr std::size_t kBufferAlign = 4096;
static_assert(kCarryRoom % kBufferAlign == 0);

struct BufferDeleter {
    void operator()(std::uint8_t* p) const noexcept
    {
        ::operator delete[](p, std::align_val_t{kBufferAlign});
    }
};

using Buffer = std::unique_ptr<std::uint8_t[], BufferDeleter>;

Buffer NewBuffer()
{
    constexpr std::size_t size = kCarryRoom + kBufferSize + kTailRoom;
    auto* p = static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{kBufferAlign}));
    std::memset(p + size - kTailRoom, 0, kTailRoom);
    return Buffer(p);
}

enum class Mode { TextInput, BinaryRead, BinaryWrite };

// What an open name turned out to be; only regular files are read.
enum class Kind { Regular, Directory, Fifo, Device, Socket, Other };

// Unnamed files for replacements, where the system offers them; tests turn
// them off to reach the named fallback.
bool g_unnamedAllowed = true;

// Told each name a replacement's file gets; for tests.
void (*g_namingSeen)(const fs::path&) = nullptr;

void SeeNamed(const fs::path& named) noexcept
{
    if (g_namingSeen)
        g_namingSeen(named);
}

// --- The operating system's file calls, the only platform-specific part. ---
namespace os {

#ifdef _WIN32
using Ssize = int;
// Windows keeps who may read a file in its security, not in a mode.
constexpr int kPrivate = _S_IREAD | _S_IWRITE;
int Open(const fs::path& p, int flags, int mode = kPrivate)
{
    return _wopen(p.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}
Ssize Read(int fd, void* buf, std::size_t n)
{
    return _read(fd, buf, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
Ssize Write(int fd, const void* buf, std::size_t n)
{
    return _write(fd, buf, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int CloseFd(int fd)
{
    return _close(fd);
}
bool Length(int fd, std::int64_t& len)
{
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0)
        return false;
    len = st.st_size;
    return true;
}
Kind KindOf(int fd)
{
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0)
        return Kind::Other;
    if (st.st_mode & _S_IFREG)
        return Kind::Regular;
    if (st.st_mode & _S_IFDIR)
        return Kind::Directory;
    if (st.st_mode & _S_IFIFO)
        return Kind::Fifo;
    if (st.st_mode & _S_IFCHR)
        return Kind::Device;
    return Kind::Other;
}
// Opens on Windows do not wait for a writer; nothing to switch back.
constexpr int kNonBlocking = 0;
bool MakeBlocking(int)
{
    return true;
}
// The system writes behind on its own.
void StartWriteBack(int, std::int64_t, std::int64_t) {}
// Brings the file's data to the disk.
bool SyncData(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle))
        return true;
    const DWORD error = GetLastError();
    errno = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
    return false;
}
// ReplaceFileW keeps an old file's security and more, and MoveFileExW
// replaces where there is none (both where _wrename refuses); a read-only,
// hidden or system file only once those attributes are off, which the new
// file then takes over.
bool Rename(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    constexpr DWORD kInTheWay =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const DWORD attr = GetFileAttributesW(to.c_str());
    const bool old = attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
    const bool cleared =
        old && (attr & kInTheWay) &&
        SetFileAttributesW(to.c_str(),
                           (attr & ~kInTheWay) ? (attr & ~kInTheWay) : FILE_ATTRIBUTE_NORMAL);
    if (old ? ReplaceFileW(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr) != 0
            : MoveFileExW(from.c_str(), to.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        if (cleared)
            SetFileAttributesW(to.c_str(), attr);
        return true;
    }
    ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    if (cleared)
        SetFileAttributesW(to.c_str(), attr);
    return false;
}
// Gives the file `to` the access list of an existing `from`, so that it is
// never open to more people than `from` while it is written; ReplaceFileW
// would merge it only at the end. Where that list cannot be read the new
// file keeps what the folder gave it.
void KeepSecurity(const fs::path& from, const fs::path& to)
{
    DWORD need = 0;
    GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    if (need == 0)
        return;
    std::vector<std::uint8_t> sd(need);
    if (GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, sd.data(), need, &need))
        SetFileSecurityW(to.c_str(), DACL_SECURITY_INFORMATION, sd.data());
}
// The rename's journal entry is NTFS's own business.
bool SyncFolder(const fs::path&)
{
    return true;
}
int Unlink(const fs::path& p)
{
    return _wunlink(p.c_str());
}
// _wopen refuses a folder as access denied.
Kind KindOfPath(const fs::path& p)
{
    const DWORD attr = GetFileAttributesW(p.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory
                                                                                : Kind::Regular;
}
constexpr int kReadOnly = _O_RDONLY;
constexpr int kWriteOnly = _O_WRONLY;
constexpr int kCreate = _O_CREAT;
constexpr int kExclusive = _O_EXCL;
bool HiddenOrSystem(const fs::path& p)
{
    const DWORD attr = GetFileAttributesW(p.c_str());
    return attr != INVALID_FILE_ATTRIBUTES &&
           (attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}
#else
using Ssize = ssize_t;
// A replacement's file before it gets its rights: its owner's alone.
constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;
int Open(const fs::path& p, int flags, mode_t mode = 0666)
{
    int fd;
    do {
        fd = ::open(p.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
Ssize Read(int fd, void* buf, std::size_t n)
{
    Ssize got;
    do {
        got = ::read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}
// Reads at `offset` without moving the file's position; for reads from
// several threads at once.
Ssize ReadAt(int fd, void* buf, std::size_t n, std::int64_t offset)
{
    Ssize got;
    do {
        got = ::pread(fd, buf, n, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}
bool Position(int fd, std::int64_t& at)
{
    const off_t p = ::lseek(fd, 0, SEEK_CUR);
    at = p;
    return p >= 0;
}
bool SetPosition(int fd, std::int64_t at)
{
    return ::lseek(fd, static_cast<off_t>(at), SEEK_SET) >= 0;
}
Ssize Write(int fd, const void* buf, std::size_t n)
{
    Ssize put;
    do {
        put = ::write(fd, buf, n);
    } while (put < 0 && errno == EINTR);
    return put;
}
int CloseFd(int fd)
{
    return ::close(fd);
}
bool Length(int fd, std::int64_t& len)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    len = st.st_size;
    return true;
}
Kind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}
Kind KindOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? KindOfMode(st.st_mode) : Kind::Other;
}
// A FIFO without a writer would block the open forever, a device might.
constexpr int kNonBlocking = O_NONBLOCK;
bool MakeBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
bool Rename(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    ec = std::error_code(errno, std::generic_category());
    return false;
}
int Unlink(const fs::path& p)
{
    return ::unlink(p.c_str());
}
// What `p` names, for an open that failed before the kind was known (a
// socket cannot be opened at all, a folder not for writing).
Kind KindOfPath(const fs::path& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? KindOfMode(st.st_mode) : Kind::Regular;
}
constexpr mode_t kPermissionBits = 0777;
constexpr const char* kAccessList = "system.posix_acl_access";

// The access list of the file `fd` (or, where it is not open, `p`) in the
// system's form; empty where it has none.
std::vector<char> AccessList(int fd, const fs::path& p)
{
    std::vector<char> acl;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t n = fd >= 0 ? ::fgetxattr(fd, kAccessList, nullptr, 0)
                                  : ::getxattr(p.c_str(), kAccessList, nullptr, 0);
        if (n <= 0)
            return {};
        acl.resize(static_cast<std::size_t>(n));
        const ssize_t got = fd >= 0 ? ::fgetxattr(fd, kAccessList, acl.data(), acl.size())
                                    : ::getxattr(p.c_str(), kAccessList, acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<std::size_t>(got));
            return acl;
        }
        if (errno != ERANGE) // else it grew meanwhile
            return {};
    }
    return {};
}

// The permission bits that say what `mode`'s file lets its owner, its
// group and others do. With an access list the group bits are its mask,
// which may be wider than the owning group's own entry: that entry counts.
mode_t Rights(mode_t mode, const std::vector<char>& acl)
{
    // The system's form: a 4-byte version, then entries of a 2-byte tag,
    // 2-byte permissions and a 4-byte id.
    constexpr std::uint16_t kGroupEntry = 0x04;
    mode_t rights = mode & kPermissionBits;
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        std::uint16_t tag, perm;
        std::memcpy(&tag, acl.data() + at, 2);
        std::memcpy(&perm, acl.data() + at + 2, 2);
        if (tag == kGroupEntry)
            rights &= ~static_cast<mode_t>(070 & ~((perm & 7u) << 3));
    }
    return rights;
}

// What the file open under `fd` lets people do; nothing when unknown.
mode_t RightsOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return 0;
    return Rights(st.st_mode, AccessList(fd, {}));
}

mode_t Umask()
{
    // Read without changing it; else set and put back at once.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// Gives the new file `fd` the rights it is to have under the name `target`
// (see CommitReplacement); `model` is RightsOf the source. -1 with errno
// when the bits cannot be set, as the file must then not be named.
int GiveRights(int fd, const fs::path& target, mode_t model)
{
    struct stat old;
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return ::fchmod(fd, model & ~Umask());
    // Its list through a descriptor where it may be read, else by name.
    int oldFd;
    do {
        oldFd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (oldFd < 0 && errno == EINTR);
    const std::vector<char> acl = AccessList(oldFd, target);
    if (oldFd >= 0)
        ::close(oldFd);
    mode_t bits = old.st_mode & kPermissionBits & model;
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return -1;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // The owner stays the process's; the group may still be kept.
        const bool groupKept =
            now.st_gid == old.st_gid || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
        if (!groupKept)
            bits = (bits & ~static_cast<mode_t>(070)) | ((bits & 07) << 3);
    }
    if (acl.empty()) {
        // One the folder passed on would let others in that the old had not.
        ::fremovexattr(fd, kAccessList);
    } else if (::fsetxattr(fd, kAccessList, acl.data(), acl.size(), 0) != 0) {
        ::fremovexattr(fd, kAccessList);
        bits &= Rights(old.st_mode, acl) | ~kPermissionBits;
    }
    // After the list, whose mask and entries these bits narrow.
    return ::fchmod(fd, bits);
}

// Starts bringing the bytes [from, from + n) of the file to the disk
// without waiting for them, so that the sync at the end finds most there.
void StartWriteBack([[maybe_unused]] int fd, [[maybe_unused]] std::int64_t from,
                    [[maybe_unused]] std::int64_t n)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#endif
}

// Brings the file's data to the disk. Systems that keep no data to bring
// there refuse it as unsupported.
bool SyncData(int fd)
{
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0 || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Brings the folder's entries to the disk; a folder that cannot be opened
// for it is left to the system.
bool SyncFolder(const fs::path& folder)
{
    const int fd = Open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EOPNOTSUPP ||
                        errno == ENOSYS || errno == EROFS;
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}
#ifdef O_TMPFILE
// A file without a name in `folder`: a crash or kill leaves nothing behind.
// -1 with errno; EOPNOTSUPP, EISDIR or EINVAL where the system has none.
int OpenUnnamed(const fs::path& folder)
{
    // Linking it needs /proc; without it the file could never be named.
    static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
    if (!canLink) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Open(folder, O_TMPFILE | O_WRONLY, kPrivate);
}
// Gives the unnamed file `fd` the new name `to`. False with errno.
bool LinkUnnamed(int fd, const fs::path& to)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int err = errno;
    if (err != EEXIST && ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    errno = err;
    return false;
}
#endif
constexpr int kReadOnly = O_RDONLY;
constexpr int kWriteOnly = O_WRONLY;
constexpr int kCreate = O_CREAT;
constexpr int kExclusive = O_EXCL;
// Linux has no hidden attribute: a leading dot hides a file; no system files.
bool HiddenOrSystem(const fs::path& p)
{
    const auto name = p.filename().native();
    return !name.empty() && name.front() == '.';
}
#endif

} // namespace os

// Runs the system calls of one open file on a thread of its own, one at a
// time, while the program goes on: the full buffers of a large file being
// written go out, and the next buffer of a large file being read comes in.
class IoThread {
public:
    IoThread()
    {
        // The interrupt signals stay with the program's own thread.
        HoldInterrupts hold;
        thread_ = std::thread([this] { Run(); });
    }
    ~IoThread()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // Waits for the call before, then starts `call`, which must not throw.
    void Start(std::function<void()> call)
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !call_; });
        call_ = std::move(call);
        lock.unlock();
        wake_.notify_one();
    }
    // Waits until the call started last has returned; what it did is seen.
    void Wait()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !call_; });
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return call_ || stop_; });
            if (!call_)
                return;
            lock.unlock();
            call_();
            lock.lock();
            call_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void()> call_;
    bool stop_ = false;
    std::thread thread_;
};

struct OpenFile {
    int fd = -1;
    Mode mode = Mode::TextInput;
    fs::path path;
    Buffer buf = NewBuffer();
    // Offsets into buf. Reading: the unread bytes are [begin, end); fills
    // land at kCarryRoom, a carried line start lies in front of it.
    // Writing: the bytes [kCarryRoom, end) are pending.
    std::size_t begin = kCarryRoom;
    std::size_t end = kCarryRoom;
    bool skipLf = false; // a line ended in CR as the last byte read
    // A replacement's file: without a name yet, or under the temporary name
    // `temp`, which goes when the file is not committed.
    bool replacement = false;
    bool unnamed = false;
    fs::path temp;
    unsigned modelRights = 0;     // what the replacement's source lets people do
    std::int64_t writtenBack = 0; // a replacement: bytes sent on to the disk
    std::int64_t handed = 0;      // writing: bytes handed to the system or to io
    // A file larger than one buffer: the second buffer, and the thread that
    // writes the one or reads ahead into the other. Set by io's calls:
    // the first failure of a write (errno, -1 where no byte was taken); the
    // bytes read ahead (or -1) and the errno of a failed read.
    Buffer spare;
    int writeError = 0;
    bool ahead = false;                 // a read ahead into spare was started
    std::size_t aheadFrom = kCarryRoom; // where the bytes not yet taken start
    std::int64_t aheadGot = 0;
    int aheadError = 0;
    std::unique_ptr<IoThread> io; // last, so that it stops before the rest goes

    std::uint8_t* At(std::size_t offset) const noexcept { return buf.get() + offset; }
};

std::array<std::unique_ptr<OpenFile>, kMaxHandle + 1> g_files;

void CheckNumber(Handle h)
{
    if (h < 1 || h > kMaxHandle)
        Raise(errBadFileNameOrNumber);
}

OpenFile& Get(Handle h)
{
    CheckNumber(h);
    auto& f = g_files[static_cast<std::size_t>(h)];
    if (!f)
        Raise(errBadFileNameOrNumber);
    return *f;
}

OpenFile& Reading(Handle h)
{
    OpenFile& f = Get(h);
    if (f.mode == Mode::BinaryWrite)
        Raise(errBadFileMode);
    return f;
}

std::string NotAFileText(Kind kind)
{
    switch (kind) {
    case Kind::Directory:
        return "Das ist ein Ordner, keine Datei.";
    case Kind::Fifo:
        return "Das ist eine benannte Pipe (FIFO), keine gewöhnliche Datei.";
    case Kind::Device:
        return "Das ist ein Gerät, keine gewöhnliche Datei.";
    case Kind::Socket:
        return "Das ist ein Socket, keine gewöhnliche Datei.";
    default:
        return "Das ist keine gewöhnliche Datei.";
    }
}

void Open(const fs::path& path, Handle h, Mode mode, int flags, bool ownerOnly = false)
{
    CheckNumber(h);
    auto& slot = g_files[static_cast<std::size_t>(h)];
    if (slot)
        Raise(errFileAlreadyOpen);
    auto f = std::make_unique<OpenFile>();
    // Only regular files are read: the open must not wait for a FIFO's
    // writer, and the kind is known before a byte is read.
    const bool reading = mode != Mode::BinaryWrite;
    f->fd = reading     ? os::Open(path, flags | os::kNonBlocking)
            : ownerOnly ? os::Open(path, flags, os::kPrivate)
                        : os::Open(path, flags);
    if (f->fd < 0) {
        const int err = errno;
        if (err == ENXIO || err == EACCES || err == EISDIR)
            if (const Kind kind = os::KindOfPath(path);
                kind == Kind::Directory || (reading && kind != Kind::Regular))
                throw Error(errPathFileAccess, NotAFileText(kind));
        RaiseErrno(err, path);
    }
    const Kind kind = os::KindOf(f->fd);
    if (kind == Kind::Directory || (reading && kind != Kind::Regular)) {
        os::CloseFd(f->fd);
        throw Error(errPathFileAccess, NotAFileText(kind));
    }
    if (reading && !os::MakeBlocking(f->fd)) {
        const int err = errno;
        os::CloseFd(f->fd);
        RaiseErrno(err, path);
    }
    f->mode = mode;
    f->path = path;
    slot = std::move(f);
}

// The file's io thread, started on first use; none where the system has no
// thread or no memory for it and its buffer to give, and the file is then
// read and written on this one.
IoThread* Io(OpenFile& f)
{
    if (!f.io) {
        try {
            Buffer spare = NewBuffer();
            f.io = std::make_unique<IoThread>();
            f.spare = std::move(spare);
        } catch (const std::system_error&) {
            return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return f.io.get();
}

// Starts reading the next buffer of the file into the spare one.
void StartAhead(OpenFile& f)
{
    IoThread* const io = Io(f);
    if (!io)
        return;
    f.ahead = true;
    f.aheadFrom = kCarryRoom;
    const int fd = f.fd;
    std::uint8_t* const into = f.spare.get() + kCarryRoom;
    std::int64_t* const got = &f.aheadGot;
    int* const error = &f.aheadError;
    io->Start([fd, into, got, error] {
        const os::Ssize r = os::Read(fd, into, kBufferSize);
        *got = r;
        *error = r < 0 ? errno : 0;
    });
}

// Hands over bytes read ahead, as ReadMore; where the buffer is to start
// afresh the spare buffer takes its place with the bytes carried in front.
std::size_t TakeAhead(OpenFile& f, std::size_t n)
{
    f.io->Wait();
    if (f.aheadGot < 0) {
        f.ahead = false;
        RaiseErrno(f.aheadError, f.path);
    }
    const std::size_t got = static_cast<std::size_t>(f.aheadGot);
    const std::size_t left = got - (f.aheadFrom - kCarryRoom);
    if (left == 0) {
        f.ahead = false; // the end, for now: the next read asks the system again
        return 0;
    }
    std::size_t take;
    if (f.end == kCarryRoom && f.aheadFrom == kCarryRoom) {
        const std::size_t carried = kCarryRoom - f.begin;
        std::memcpy(f.spare.get() + f.begin, f.At(f.begin), carried);
        std::swap(f.buf, f.spare);
        take = left;
    } else {
        take = std::min(n, left);
        std::memcpy(f.At(f.end), f.spare.get() + f.aheadFrom, take);
    }
    f.aheadFrom += take;
    f.end += take;
    std::memset(f.At(f.end), 0, 2); // the bytes behind a view are read
    if (f.aheadFrom - kCarryRoom == got) {
        f.ahead = false;
        if (got == kBufferSize)
            StartAhead(f);
    }
    return take;
}

// Reads up to `n` more bytes behind f.end; returns how many came.
std::size_t ReadMore(OpenFile& f, std::size_t n)
{
    if (f.ahead)
        return TakeAhead(f, n);
    const os::Ssize got = os::Read(f.fd, f.At(f.end), n);
    if (got < 0)
        RaiseErrno(errno, f.path);
    f.end += static_cast<std::size_t>(got);
    std::memset(f.At(f.end), 0, 2); // the bytes behind a view are read
    // A whole buffer: a large file, whose next buffer is read meanwhile.
    if (static_cast<std::size_t>(got) == kBufferSize)
        StartAhead(f);
    return static_cast<std::size_t>(got);
}

// Fill's slow path.
bool Refill(OpenFile& f)
{
    for (;;) {
        if (f.begin == f.end) {
            f.begin = f.end = kCarryRoom;
            if (ReadMore(f, kBufferSize) == 0) {
                f.skipLf = false;
                return false;
            }
        }
        if (!f.skipLf)
            return true;
        f.skipLf = false;
        if (*f.At(f.begin) == '\n')
            ++f.begin;
    }
}

// Makes sure an unread byte is buffered, refilling the buffer when none is
// left, and consumes the LF of a CR LF that the previous fill split; false
// at the end of the file.
inline bool Fill(OpenFile& f)
{
    return (f.begin < f.end && !f.skipLf) || Refill(f);
}

// After the CR that ended a line: a LF right behind it belongs to the line
// break, consumed now when it is buffered, else by the next Fill.
void SkipLfAfterCr(OpenFile& f)
{
    if (f.begin == f.end)
        f.skipLf = true;
    else if (*f.At(f.begin) == '\n')
        ++f.begin;
}

// Moves the `f.end - f.begin` (at most kCarryRoom) unread bytes in front of
// the buffer and reads behind them until more than `want` are buffered or
// the file ends. Returns false when it ended.
bool Carry(OpenFile& f, std::size_t want)
{
    const std::size_t n = f.end - f.begin;
    std::memmove(f.At(kCarryRoom - n), f.At(f.begin), n);
    f.begin = kCarryRoom - n;
    f.end = kCarryRoom;
    while (f.end - f.begin <= want)
        if (ReadMore(f, kCarryRoom + kBufferSize - f.end) == 0)
            return false;
    return true;
}

void WriteAll(OpenFile& f, const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        const os::Ssize put = os::Write(f.fd, data, n);
        if (put < 0)
            RaiseErrno(errno, f.path);
        if (put == 0)
            Raise(errDiskFull);
        data += put;
        n -= static_cast<std::size_t>(put);
    }
}

void RaiseWriteError(const OpenFile& f, int error)
{
    if (error < 0)
        Raise(errDiskFull);
    RaiseErrno(error, f.path);
}

// Hands the pending bytes to the file's io thread (started with the first
// full buffer) and goes on in the other buffer.
void Flush(OpenFile& f)
{
    if (f.mode != Mode::BinaryWrite || f.end == kCarryRoom)
        return;
    const std::size_t n = f.end - kCarryRoom;
    f.end = kCarryRoom; // a failed flush is not retried on close
    f.handed += static_cast<std::int64_t>(n);
    IoThread* const io = Io(f);
    if (!io) {
        WriteAll(f, f.At(kCarryRoom), n);
        return;
    }
    io->Wait(); // for the buffer before, which is to be filled next
    if (f.writeError != 0)
        RaiseWriteError(f, f.writeError);
    const int fd = f.fd;
    const std::uint8_t* const data = f.At(kCarryRoom);
    int* const error = &f.writeError;
    // A replacement's data goes on to the disk while the rest is made, so
    // that its sync waits for little.
    std::int64_t backFrom = 0, backTo = 0;
    if (f.replacement && f.handed - f.writtenBack >= kWriteBackEvery) {
        backFrom = f.writtenBack;
        backTo = f.writtenBack = f.handed;
    }
    io->Start([fd, data, n, error, backFrom, backTo] {
        for (std::size_t at = 0; at < n;) {
            const os::Ssize put = os::Write(fd, data + at, n - at);
            if (put <= 0) {
                *error = put < 0 ? errno : -1;
                return;
            }
            at += static_cast<std::size_t>(put);
        }
        if (backTo > backFrom)
            os::StartWriteBack(fd, backFrom, backTo - backFrom);
    });
    std::swap(f.buf, f.spare);
}

// Writes out all that is pending and waits until it is written.
void Drain(OpenFile& f)
{
    if (f.mode != Mode::BinaryWrite)
        return;
    if (!f.io) {
        const std::size_t n = f.end - kCarryRoom;
        f.end = kCarryRoom;
        f.handed += static_cast<std::int64_t>(n);
        WriteAll(f, f.At(kCarryRoom), n);
        return;
    }
    Flush(f);
    f.io->Wait();
    if (f.writeError != 0)
        RaiseWriteError(f, f.writeError);
}

// Stops a file's io thread before its descriptor is closed.
void StopIo(OpenFile& f) noexcept
{
    f.io.reset();
}

// Removes an uncommitted replacement's temporary name; for failure paths.
void DropTemp(OpenFile& f) noexcept
{
    if (f.temp.empty())
        return;
    HoldInterrupts hold;
    os::Unlink(f.temp);
    ClearPendingTemp();
    f.temp.clear();
}

unsigned Seed() noexcept
{
    try {
        return std::random_device{}();
    } catch (...) {
        // No random source: the clock and where the stack lies differ per run.
        int here = 0;
        return static_cast<unsigned>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^
            static_cast<long long>(reinterpret_cast<std::uintptr_t>(&here)));
    }
}

// A temporary name in `folder` of fixed, short length, so that it fits
// wherever the target's name fits: ".zf" + 8 hex digits + ".tmp".
fs::path TempName(const fs::path& folder)
{
    static std::mt19937 rng(Seed());
    char name[24];
    std::snprintf(name, sizeof name, ".zf%08x.tmp", static_cast<unsigned>(rng()));
    return folder / name;
}

} // namespace

Handle NextFreeHandle()
{
    for (Handle h = 1; h <= kMaxHandle; ++h)
        if (!g_files[static_cast<std::size_t>(h)])
            return h;
    Raise(errTooManyFiles);
}

void OpenTextInput(const fs::path& path, Handle h)
{
    Open(path, h, Mode::TextInput, os::kReadOnly);
}

void OpenBinaryRead(const fs::path& path, Handle h)
{
    // POSIX opens are always shared; Windows' _wopen shares read and write too.
    Open(path, h, Mode::BinaryRead, os::kReadOnly);
}

namespace {

// Opens under `h` a new hidden file of a temporary name beside `path`,
// remembered for removal on an interruption in the same step as it is
// created.
fs::path CreateTemp(const fs::path& path, Handle h)
{
    const fs::path folder = path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = TempName(folder);
        // Created and remembered for removal in one step.
        HoldInterrupts hold;
        try {
            Open(temp, h, Mode::BinaryWrite, os::kWriteOnly | os::kCreate | os::kExclusive, true);
        } catch (const Error& e) {
            if (e.Number() != errFileAlreadyExists)
                throw;
            continue;
        }
        SetPendingTemp(temp);
        OpenFile& f = *g_files[static_cast<std::size_t>(h)];
        f.temp = temp;
        f.replacement = true;
        f.path = path;
        return temp;
    }
    Raise(errFileAlreadyExists);
}

} // namespace

void OpenReplacement(const fs::path& target, Handle h, Handle model)
{
    CheckNumber(h);
    if (g_files[static_cast<std::size_t>(h)])
        Raise(errFileAlreadyOpen);
    unsigned modelRights = 0;
#ifndef _WIN32
    modelRights = os::RightsOf(Get(model).fd);
#else
    Get(model);
#endif
#ifdef O_TMPFILE
    if (g_unnamedAllowed) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        auto f = std::make_unique<OpenFile>();
        const int fd = os::OpenUnnamed(folder);
        if (fd >= 0) {
            f->fd = fd;
            f->mode = Mode::BinaryWrite;
            f->path = target;
            f->replacement = true;
            f->unnamed = true;
            f->modelRights = modelRights;
            g_files[static_cast<std::size_t>(h)] = std::move(f);
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            RaiseErrno(errno, target);
    }
#endif
    [[maybe_unused]] const fs::path temp = CreateTemp(target, h);
    g_files[static_cast<std::size_t>(h)]->modelRights = modelRights;
#ifdef _WIN32
    os::KeepSecurity(target, temp);
#endif
}

void CommitReplacement(Handle h, const fs::path& target)
{
    OpenFile& open = Get(h);
    if (!open.replacement)
        Raise(errBadFileMode);
    // The number is free again whatever happens; a failure drops the file.
    const std::unique_ptr<OpenFile> owned = std::move(g_files[static_cast<std::size_t>(h)]);
    OpenFile& f = *owned;
    struct Drop {
        OpenFile& f;
        ~Drop()
        {
            StopIo(f);
            if (f.fd >= 0)
                os::CloseFd(f.fd);
            DropTemp(f);
        }
    } drop{f};
    Drain(f);
    StopIo(f);
#ifndef _WIN32
    // Before any name: no moment with more rights than the file will have.
    if (os::GiveRights(f.fd, target, static_cast<mode_t>(f.modelRights)) != 0)
        RaiseErrno(errno, target);
#endif
    // The data first: a crash after the rename must not find it missing.
    if (!os::SyncData(f.fd))
        RaiseErrno(errno, target);
#ifdef O_TMPFILE
    if (f.unnamed) {
        // Linking cannot replace: a temporary name first, then the rename.
        const fs::path folder = target.parent_path();
        for (int attempt = 0;; ++attempt) {
            const fs::path temp = TempName(folder);
            HoldInterrupts hold;
            if (os::LinkUnnamed(f.fd, temp)) {
                SetPendingTemp(temp);
                f.temp = temp;
                SeeNamed(temp);
                break;
            }
            if (errno != EEXIST || attempt == 100)
                RaiseErrno(errno, target);
        }
    }
#endif
    const int fd = f.fd;
    f.fd = -1;
    if (os::CloseFd(fd) != 0 && errno != EINTR)
        RaiseErrno(errno, target);
    {
        HoldInterrupts hold;
        std::error_code ec;
        if (!os::Rename(f.temp, target, ec)) {
            // Systems differ in what they report for it.
            if (ec == std::errc::filename_too_long || !NameFits(target))
                throw Error(errBadFileNameOrNumber, "Der Name der Zieldatei ist zu lang.");
            RaiseSystemError(ec, target);
        }
        ClearPendingTemp();
        f.temp.clear();
    }
    SeeNamed(target);
    // The new entry, so that the rename outlives a crash.
    if (!os::SyncFolder(target.has_parent_path() ? target.parent_path() : fs::path(".")))
        RaiseErrno(errno, target);
}

void WatchReplacementNames(void (*seen)(const fs::path& named)) noexcept
{
    g_namingSeen = seen;
}

bool NameFits(const fs::path& path) noexcept
{
#ifdef _WIN32
    return path.filename().native().size() <= 255;
#else
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (max > 0 && path.filename().native().size() > static_cast<std::size_t>(max))
        return false;
#ifdef PATH_MAX
    if (path.native().size() >= PATH_MAX)
        return false;
#endif
    return true;
#endif
}

void UseUnnamedFiles(bool allowed) noexcept
{
    g_unnamedAllowed = allowed;
}

bool AtEnd(Handle h)
{
    return !Fill(Reading(h));
}

namespace {

// Scans the current line, handing each run of its bytes to `take`, until
// `maxChars` are taken or the line ends. Returns whether it ended.
template <class Take> bool ScanLine(OpenFile& f, std::size_t maxChars, Take take)
{
    std::size_t taken = 0;
    while (taken < maxChars) {
        if (!Fill(f))
            return true;
        const std::uint8_t* from = f.At(f.begin);
        const std::size_t avail = std::min(f.end - f.begin, maxChars - taken);
        const void* cr = std::memchr(from, '\r', avail);
        if (!cr) {
            take(from, avail);
            taken += avail;
            f.begin += avail;
            continue;
        }
        const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - from);
        take(from, n);
        f.begin += n + 1;
        SkipLfAfterCr(f);
        return true;
    }
    // Full: the line goes on unless its CR (or the end) comes right here.
    if (!Fill(f))
        return true;
    if (*f.At(f.begin) != '\r')
        return false;
    ++f.begin;
    SkipLfAfterCr(f);
    return true;
}

// Hands the next `size` bytes (fewer where the file ends) to `take` in runs,
// each with its offset; returns how many there were.
template <class Take> std::size_t ReadBlock(OpenFile& f, std::size_t size, Take take)
{
    std::size_t done = 0;
    while (done < size && Fill(f)) {
        const std::size_t n = std::min(f.end - f.begin, size - done);
        take(f.At(f.begin), n, done);
        f.begin += n;
        done += n;
    }
    return done;
}

} // namespace

bool ReadLinePart(Handle h, std::u16string& part, std::size_t maxChars)
{
    part.clear();
    return ScanLine(Reading(h), maxChars, [&](const std::uint8_t* p, std::size_t n) {
        const std::size_t old = part.size();
        part.resize(old + n);
        DecodeAnsi(p, n, part.data() + old);
    });
}

bool ReadLineView(Handle h, AnsiText& part, std::size_t maxChars)
{
    OpenFile& f = Reading(h);
    maxChars = std::clamp<std::size_t>(maxChars, 1, kLineViewMax);
    part = {};
    if (!Fill(f))
        return true;
    // One byte beyond the part must be buffered to tell whether the line
    // ends right there; a line start that the buffer cuts is carried over.
    bool more = true;
    if (f.end - f.begin <= maxChars && !std::memchr(f.At(f.begin), '\r', f.end - f.begin))
        more = Carry(f, maxChars);
    const char* from = reinterpret_cast<const char*>(f.At(f.begin));
    const std::size_t avail = std::min(f.end - f.begin, maxChars);
    if (const void* cr = std::memchr(from, '\r', avail)) {
        const auto n = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
        part.bytes = {from, n};
        f.begin += n + 1;
        SkipLfAfterCr(f);
        return true;
    }
    part.bytes = {from, avail};
    f.begin += avail;
    if (!more && f.begin == f.end)
        return true; // the file ends with this part
    if (*f.At(f.begin) != '\r')
        return false;
    ++f.begin;
    SkipLfAfterCr(f);
    return true;
}

std::span<const std::uint8_t> ReadBytesView(Handle h, std::size_t maxBytes)
{
    OpenFile& f = Reading(h);
    if (maxBytes == 0 || !Fill(f))
        return {};
    const std::size_t n = std::min(f.end - f.begin, maxBytes);
    const std::span<const std::uint8_t> bytes(f.At(f.begin), n);
    f.begin += n;
    return bytes;
}

namespace {

#ifndef _WIN32
// Reads [at, at + size) of the file with `threads` threads, the calling one
// among them, each a buffer at a time; returns how many bytes there were.
std::int64_t ReadInParallel(OpenFile& f, std::int64_t at, std::int64_t size, unsigned threads,
                            const std::function<void(std::span<const std::uint8_t>)>& take)
{
    constexpr auto kPiece = static_cast<std::int64_t>(kBufferSize);
    std::atomic<std::int64_t> next{0}, total{0};
    std::atomic<int> error{0};
    const auto work = [&](std::uint8_t* into) {
        for (;;) {
            const std::int64_t from = next.fetch_add(kPiece);
            if (from >= size || error.load() != 0)
                return;
            const auto want = static_cast<std::size_t>(std::min(kPiece, size - from));
            std::size_t got = 0;
            while (got < want) {
                const os::Ssize r = os::ReadAt(f.fd, into + got, want - got,
                                               at + from + static_cast<std::int64_t>(got));
                if (r < 0) {
                    int none = 0;
                    error.compare_exchange_strong(none, errno);
                    return;
                }
                if (r == 0)
                    break; // the file ends earlier than it did
                got += static_cast<std::size_t>(r);
            }
            if (got > 0)
                take({into, got});
            total += static_cast<std::int64_t>(got);
        }
    };
    // This thread reads whatever the helpers leave, so a helper without a
    // buffer of its own just takes no piece.
    const Buffer mine = NewBuffer();
    const auto helper = [&] {
        Buffer buffer;
        try {
            buffer = NewBuffer();
        } catch (const std::bad_alloc&) {
            return;
        }
        work(buffer.get() + kCarryRoom);
    };
    std::vector<std::thread> helpers;
    {
        HoldInterrupts hold; // the interrupt signals stay with this thread
        try {
            helpers.reserve(threads - 1);
            for (unsigned i = 1; i < threads; ++i)
                helpers.emplace_back(helper);
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) { // either way: fewer threads, the same bytes
        }
    }
    work(mine.get() + kCarryRoom);
    for (auto& t : helpers)
        t.join();
    if (const int e = error.load())
        RaiseErrno(e, f.path);
    return total.load();
}
#endif

} // namespace

std::int64_t ReadBytesInAnyOrder(Handle h, std::int64_t maxBytes,
                                 const std::function<void(std::span<const std::uint8_t>)>& take)
{
    [[maybe_unused]] OpenFile& f = Reading(h); // only checked on Windows
#ifndef _WIN32
    // A large file with nothing buffered straight from the system, by
    // several threads: the system's copies take most of the time.
    constexpr std::int64_t kParallelFrom = 4 * static_cast<std::int64_t>(kBufferSize);
    const unsigned threads = std::min(4u, std::thread::hardware_concurrency());
    const bool clean = f.begin == f.end && !f.ahead && !f.skipLf;
    std::int64_t at = 0;
    if (clean && maxBytes >= kParallelFrom && threads > 1 && os::Position(f.fd, at)) {
        const std::int64_t got = ReadInParallel(f, at, maxBytes, threads, take);
        if (!os::SetPosition(f.fd, at + got))
            RaiseErrno(errno, f.path);
        return got;
    }
#endif
    std::int64_t done = 0;
    for (;;) {
        if (done >= maxBytes)
            return done;
        const auto v = ReadBytesView(
            h, static_cast<std::size_t>(std::min<std::int64_t>(maxBytes - done, kBufferSize)));
        if (v.empty())
            return done;
        take(v);
        done += static_cast<std::int64_t>(v.size());
    }
}

bool ReadLinePart(Handle h, std::string& part, std::size_t maxChars)
{
    part.clear();
    return ScanLine(Reading(h), maxChars, [&](const std::uint8_t* p, std::size_t n) {
        part.append(reinterpret_cast<const char*>(p), n);
    });
}

std::size_t ReadText(Handle h, std::u16string& buffer)
{
    return ReadBlock(Reading(h), buffer.size(),
                     [&](const std::uint8_t* p, std::size_t n, std::size_t at) {
                         DecodeAnsi(p, n, buffer.data() + at);
                     });
}

std::size_t ReadBytes(Handle h, std::span<std::uint8_t> bytes)
{
    return ReadBlock(Reading(h), bytes.size(),
                     [&](const std::uint8_t* p, std::size_t n, std::size_t at) {
                         std::memcpy(bytes.data() + at, p, n);
                     });
}

void WriteBytes(Handle h, std::span<const std::uint8_t> bytes)
{
    OpenFile& f = Get(h);
    if (f.mode != Mode::BinaryWrite)
        Raise(errBadFileMode);
    if (bytes.empty())
        return; // nothing to copy, maybe not even a pointer
    // Bytes put straight into the room that WriteRoom gave are in place.
    if (bytes.data() == f.At(f.end) && bytes.size() <= kCarryRoom + kBufferSize - f.end) {
        f.end += bytes.size();
        return;
    }
    if (f.end - kCarryRoom + bytes.size() > kBufferSize)
        Flush(f);
    if (bytes.size() >= kBufferSize) {
        Drain(f); // what was handed over comes first
        f.handed += static_cast<std::int64_t>(bytes.size());
        WriteAll(f, bytes.data(), bytes.size());
        return;
    }
    std::memmove(f.At(f.end), bytes.data(), bytes.size()); // they may lie in the room
    f.end += bytes.size();
}

std::span<std::uint8_t> WriteRoom(Handle h, std::size_t size)
{
    OpenFile& f = Get(h);
    if (f.mode != Mode::BinaryWrite)
        Raise(errBadFileMode);
    if (size > kWriteRoomMax)
        return {};
    if (f.end - kCarryRoom + size > kBufferSize)
        Flush(f);
    return {f.At(f.end), size};
}

std::int64_t LengthOf(Handle h)
{
    OpenFile& f = Get(h);
    if (f.mode == Mode::BinaryWrite && f.io) { // what is handed over counts
        f.io->Wait();
        if (f.writeError != 0)
            RaiseWriteError(f, f.writeError);
    }
    std::int64_t len = 0;
    if (!os::Length(f.fd, len))
        RaiseErrno(errno, f.path);
    if (f.mode == Mode::BinaryWrite) // written from the first byte on, without shortening
        len = std::max<std::int64_t>(len, f.handed + static_cast<std::int64_t>(f.end - kCarryRoom));
    return len;
}

std::int64_t FileLength(const fs::path& path)
{
    std::error_code ec;
    const auto len = fs::file_size(path, ec);
    if (ec)
        RaiseSystemError(ec, path);
    return static_cast<std::int64_t>(len);
}

FileStamp StampOf(Handle h)
{
    return StampOfDescriptor(Get(h).fd);
}

fs::path DirLookup(const fs::path& path)
{
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (ec && st.type() != fs::file_type::not_found)
        RaiseSystemError(ec, path);
    if (st.type() != fs::file_type::regular || os::HiddenOrSystem(path))
        return {};
    return path.filename();
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

void Close(Handle h)
{
    OpenFile& f = Get(h);
    const std::unique_ptr<OpenFile> owned = std::move(g_files[static_cast<std::size_t>(h)]);
    try {
        Drain(f);
    } catch (...) {
        StopIo(f);
        os::CloseFd(f.fd);
        DropTemp(f);
        throw;
    }
    StopIo(f);
    // A failed close of a written file can mean its data did not arrive.
    const bool closed = os::CloseFd(f.fd) == 0 || errno == EINTR;
    const int err = errno;
    DropTemp(f); // a replacement that was not committed
    if (!closed && f.mode == Mode::BinaryWrite)
        RaiseErrno(err, f.path);
}

void Abandon(Handle h) noexcept
{
    if (h < 1 || h > kMaxHandle)
        return;
    auto& slot = g_files[static_cast<std::size_t>(h)];
    if (!slot)
        return;
    StopIo(*slot);
    os::CloseFd(slot->fd);
    DropTemp(*slot);
    slot.reset();
}

void CloseAll()
{
    std::exception_ptr first;
    for (Handle h = 1; h <= kMaxHandle; ++h) {
        if (!g_files[static_cast<std::size_t>(h)])
            continue;
        try {
            Close(h);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void ChangeDir(const fs::path& path)
{
    std::error_code ec;
    fs::current_path(path, ec);
    if (ec == std::errc::no_such_file_or_directory)
        Raise(errPathNotFound);
    if (ec)
        RaiseSystemError(ec, path);
}

int OpenHandleCount() noexcept
{
    return static_cast<int>(
        std::count_if(g_files.begin(), g_files.end(), [](const auto& f) { return f != nullptr; }));
}

} // namespace platform
