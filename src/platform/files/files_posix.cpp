// The file services' system calls on POSIX systems (Linux first): opens
// that do not wait, reads and writes retried after a signal, the rights
// and access lists a replacement takes over, unnamed files.

#include "platform/files/files_os.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::os {

namespace {

// A replacement's file before it gets its rights: its owner's alone.
constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;

constexpr mode_t kPermissionBits = 0777;
constexpr const char* kAccessList = "system.posix_acl_access";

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

} // namespace

const int kReadOnly = O_RDONLY;
const int kWriteOnly = O_WRONLY;
const int kCreate = O_CREAT;
const int kExclusive = O_EXCL;
// A FIFO without a writer would block the open forever, a device might.
const int kNonBlocking = O_NONBLOCK;

int Open(const fs::path& p, int flags)
{
    int fd;
    do {
        fd = ::open(p.c_str(), flags | O_CLOEXEC, kPrivate);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

Ssize Read(int fd, void* buf, std::size_t n)
{
    ssize_t got;
    do {
        got = ::read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

Ssize Write(int fd, const void* buf, std::size_t n)
{
    ssize_t put;
    do {
        put = ::write(fd, buf, n);
    } while (put < 0 && errno == EINTR);
    return put;
}

int CloseFd(int fd)
{
    return ::close(fd);
}

bool MakeBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool ReadsAtOffsets() noexcept
{
    return true;
}

Ssize ReadAt(int fd, void* buf, std::size_t n, std::int64_t offset)
{
    ssize_t got;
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

bool Length(int fd, std::int64_t& len)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    len = st.st_size;
    return true;
}

Kind KindOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? KindOfMode(st.st_mode) : Kind::Unknown;
}

Kind KindOfPath(const fs::path& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? KindOfMode(st.st_mode) : Kind::Regular;
}

int OpenUnnamed([[maybe_unused]] const fs::path& folder)
{
#ifdef O_TMPFILE
    // Linking it needs /proc; without it the file could never be named.
    static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
    if (!canLink)
        return kNoUnnamedFiles;
    const int fd = Open(folder, O_TMPFILE | O_WRONLY);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        return kNoUnnamedFiles;
    return fd;
#else
    return kNoUnnamedFiles;
#endif
}

bool LinkUnnamed(int fd, const fs::path& to)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int err = errno;
#ifdef AT_EMPTY_PATH
    if (err != EEXIST && ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
        return true;
#endif
    errno = err;
    return false;
}

unsigned RightsOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return 0;
    return Rights(st.st_mode, AccessList(fd, {}));
}

int GiveRights(int fd, const fs::path& target, unsigned model)
{
    struct stat old;
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return ::fchmod(fd, static_cast<mode_t>(model) & ~Umask());
    // Its list through a descriptor where it may be read, else by name.
    const int oldFd = Open(target, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    const std::vector<char> acl = AccessList(oldFd, target);
    if (oldFd >= 0)
        ::close(oldFd);
    mode_t bits = old.st_mode & kPermissionBits & static_cast<mode_t>(model);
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

// The rights are given by GiveRights, before the file has any name.
void KeepSecurity(const fs::path&, const fs::path&) {}

void StartReadAhead(int fd, std::int64_t from, std::int64_t n)
{
    ::posix_fadvise(fd, static_cast<off_t>(from), static_cast<off_t>(n), POSIX_FADV_WILLNEED);
}

void StartWriteBack([[maybe_unused]] int fd, [[maybe_unused]] std::int64_t from,
                    [[maybe_unused]] std::int64_t n)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#endif
}

// Systems that keep no data to bring to the disk refuse it as unsupported.
bool SyncData(int fd)
{
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0 || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS;
}

// A folder that cannot be opened for it is left to the system.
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

// No hidden attribute: a leading dot hides a file; no system files.
bool HiddenOrSystem(const fs::path& p)
{
    const auto name = p.filename().native();
    return !name.empty() && name.front() == '.';
}

bool NameFits(const fs::path& path) noexcept
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (max > 0 && path.filename().native().size() > static_cast<std::size_t>(max))
        return false;
#ifdef PATH_MAX
    if (path.native().size() >= PATH_MAX)
        return false;
#endif
    return true;
}

} // namespace platform::os
