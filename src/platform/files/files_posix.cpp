// The file services' system calls on POSIX systems (Linux first): opens
// that do not wait, reads and writes retried after a signal, the rights
// and access lists a replacement takes over, unnamed files.

#include "platform/files/files_os.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <algorithm>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif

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

fs::path SystemPath(const fs::path& p)
{
    return p;
}

// Files are removed by name on POSIX.
bool KeepOnClose(int)
{
    return true;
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

Model ModelOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    const std::vector<char> acl = AccessList(fd, {});
    Model m;
    m.rights = Rights(st.st_mode, acl);
    m.mode = st.st_mode & kPermissionBits;
    m.owner = st.st_uid;
    m.group = st.st_gid;
    m.accessList.assign(acl.begin(), acl.end());
    return m;
}

namespace {

// Tags of access list entries.
constexpr std::uint16_t kNamedUser = 0x02, kNamedGroup = 0x08;
constexpr std::uint16_t kRead = 4;

// Whether the model's own rights let the user or group `id` (named entries
// of `tag`) read it: through others, as its owner or owning group, or
// through an entry of its own list that its mask lets through.
bool ModelLets(const Model& model, std::uint16_t tag, std::uint32_t id)
{
    if (model.rights & S_IROTH)
        return true;
    if (tag == kNamedUser && id == model.owner && (model.rights & S_IRUSR))
        return true;
    if (tag == kNamedGroup && id == model.group && (model.rights & S_IRGRP))
        return true;
    if (!(model.mode & S_IRGRP)) // the mask
        return false;
    for (std::size_t at = 4; at + 8 <= model.accessList.size(); at += 8) {
        std::uint16_t t, perm;
        std::uint32_t who;
        std::memcpy(&t, model.accessList.data() + at, 2);
        std::memcpy(&perm, model.accessList.data() + at + 2, 2);
        std::memcpy(&who, model.accessList.data() + at + 4, 4);
        if (t == tag && who == id)
            return (perm & kRead) != 0;
    }
    return false;
}

// The old target's access list without the entries for users and groups
// who may not read the model.
std::vector<char> Narrowed(std::vector<char> acl, const Model& model)
{
    std::vector<char> kept(acl.begin(), acl.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min<std::size_t>(4, acl.size())));
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        std::uint16_t tag;
        std::uint32_t who;
        std::memcpy(&tag, acl.data() + at, 2);
        std::memcpy(&who, acl.data() + at + 4, 4);
        if ((tag == kNamedUser || tag == kNamedGroup) && !ModelLets(model, tag, who))
            continue;
        kept.insert(kept.end(), acl.begin() + static_cast<std::ptrdiff_t>(at),
                    acl.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
    return kept;
}

// What a system without owners and permissions answers when asked to set
// them.
bool NoRightsThere(int err)
{
    return err == ENOSYS || err == EOPNOTSUPP || err == EPERM;
}

} // namespace

int GiveRights(int fd, const fs::path& target, const Model& model, bool keepsNoRights)
{
    const int r = [&] {
        // The old target's own: a link is replaced, and nothing is taken
        // from the file it leads to.
        struct stat old;
        const bool hasOld = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        struct stat now;
        if (::fstat(fd, &now) != 0)
            return -1;
        // A group given no more than others get.
        const auto groupNarrowed = [](mode_t bits) {
            return (bits & ~static_cast<mode_t>(070)) | ((bits & 07) << 3);
        };
        if (!hasOld) {
            if (now.st_gid != model.group && ::fchown(fd, static_cast<uid_t>(-1), model.group) == 0)
                now.st_gid = model.group;
            // A group other than the model's (one a set-group-ID folder
            // passed on) gets no more than others.
            mode_t bits = static_cast<mode_t>(model.rights) & ~Umask();
            if (now.st_gid != model.group)
                bits = groupNarrowed(bits);
            // A list the folder passed on, without whom the model shuts out.
            const std::vector<char> inherited = Narrowed(AccessList(fd, {}), model);
            if (inherited.size() <= 4 ||
                ::fsetxattr(fd, kAccessList, inherited.data(), inherited.size(), 0) != 0)
                ::fremovexattr(fd, kAccessList);
            return ::fchmod(fd, bits);
        }
        // Its list through a descriptor where it may be read, else by name;
        // the descriptor only while it is still that file.
        int oldFd = Open(target, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        struct stat opened;
        if (oldFd >= 0 && (::fstat(oldFd, &opened) != 0 || opened.st_ino != old.st_ino ||
                           opened.st_dev != old.st_dev)) {
            ::close(oldFd);
            oldFd = -1;
        }
        std::vector<char> acl = AccessList(oldFd, target);
        if (oldFd >= 0)
            ::close(oldFd);
        acl = Narrowed(std::move(acl), model);
        mode_t bits = old.st_mode & kPermissionBits & static_cast<mode_t>(model.rights);
        // The owner only where it is the model's or the process's, the
        // group only where it is the model's or the process's: else the old
        // target's maker would get data that it could not read.
        const bool keepOwner = old.st_uid == model.owner || old.st_uid == ::geteuid();
        const bool keepGroup = old.st_gid == model.group || old.st_gid == ::getegid();
        const uid_t owner = keepOwner && now.st_uid != old.st_uid ? old.st_uid : uid_t(-1);
        const gid_t group = keepGroup && now.st_gid != old.st_gid ? old.st_gid : gid_t(-1);
        if ((owner != uid_t(-1) || group != gid_t(-1)) && ::fchown(fd, owner, group) == 0) {
            if (group != gid_t(-1))
                now.st_gid = group;
        } else if (group != gid_t(-1) && ::fchown(fd, uid_t(-1), group) == 0) {
            // The owner stays the process's; the group may still be kept.
            now.st_gid = group;
        }
        // A group that is not kept gets no more than others.
        if (now.st_gid != old.st_gid || !keepGroup)
            bits = groupNarrowed(bits);
        if (acl.size() <= 4) {
            // One the folder passed on would let others in that the old had not.
            ::fremovexattr(fd, kAccessList);
        } else if (::fsetxattr(fd, kAccessList, acl.data(), acl.size(), 0) != 0) {
            ::fremovexattr(fd, kAccessList);
            bits &= Rights(old.st_mode, acl) | ~kPermissionBits;
        }
        // After the list, whose mask and entries these bits narrow.
        return ::fchmod(fd, bits);
    }();
    if (r != 0 && keepsNoRights && NoRightsThere(errno))
        return 0;
    return r;
}

// The rights are given by GiveRights, before the file has any name.
void KeepSecurity(const fs::path&, const fs::path&) {}

namespace {

// The type of the file system mounted on the device `dev`, as the mount
// table names it ("fuseblk", "fuse.fusefat"); empty where it is not found.
std::string MountType(dev_t dev)
{
    std::string type;
#ifdef __linux__
    std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return type;
    char line[4096];
    char want[32];
    std::snprintf(want, sizeof want, "%u:%u", ::major(dev), ::minor(dev));
    while (std::fgets(line, sizeof line, table)) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS] - TYPE SOURCE ...
        char id[32];
        if (std::sscanf(line, "%*s %*s %31s", id) != 1 || std::strcmp(id, want) != 0)
            continue;
        const char* dash = std::strstr(line, " - ");
        char name[64];
        if (dash && std::sscanf(dash + 3, "%63s", name) == 1) {
            type = name;
            break;
        }
    }
    std::fclose(table);
#endif
    return type;
}

} // namespace

bool KeepsNoRights([[maybe_unused]] const fs::path& folder)
{
#ifdef __linux__
    struct statfs info;
    struct stat st;
    if (::statfs(folder.c_str(), &info) != 0 || ::stat(folder.c_str(), &st) != 0)
        return false;
    constexpr long kMsdos = 0x4D44, kExfat = 0x2011BAB0, kNtfs = 0x5346544E, kFuse = 0x65735546;
    switch (static_cast<long>(info.f_type)) {
    case kMsdos:
    case kExfat:
    case kNtfs:
        return true;
    case kFuse: {
        // FAT, exFAT and NTFS drivers, not every FUSE file system.
        const std::string type = MountType(st.st_dev);
        for (const char* noRights : {"fuseblk", "fuse.fusefat", "fuse.exfat", "fuse.exfat-fuse",
                                     "fuse.ntfs-3g", "fuse.ntfs", "fuse.vfat"})
            if (type == noRights)
                return true;
        return false;
    }
    default:
        return false;
    }
#else
    return false;
#endif
}

Refusal RefusesReplacing(const fs::path& folder, const fs::path& target)
{
#ifdef __linux__
    // New names may be added there, none removed or replaced: the new file
    // would stay beside the old for good. (An immutable folder takes no new
    // file at all, which its creation already tells.)
    const int fd = Open(folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (fd >= 0) {
        int flags = 0;
        const bool appendOnly =
            ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
        ::close(fd);
        if (appendOnly)
            return Refusal::AppendOnly;
    }
#endif
    // In a sticky folder only its owner, the file's and root replace a file.
    struct stat dir, old;
    const uid_t self = ::geteuid();
    if (self != 0 && ::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
        dir.st_uid != self && ::lstat(target.c_str(), &old) == 0 && old.st_uid != self)
        return Refusal::OthersFile;
    return Refusal::None;
}

// Under an exclusive lock for as long as it is open: a run that ended,
// however, leaves the lock free.
bool HoldTemp(int fd, const fs::path& temp)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        return errno != EWOULDBLOCK; // a cleaner has it; elsewhere no locks
    if (temp.empty())
        return true;
    // A cleaner may have taken it for dead between its making and the lock.
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

void RemoveIfDead(const fs::path& p)
{
    const int fd = Open(p, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat held, named;
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    // Removed under the lock, and only while the name is still that file.
    if (r == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(p.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
        ::unlink(p.c_str());
    ::close(fd);
}

bool ClosedForRename() noexcept
{
    return false;
}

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
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    const bool synced =
        r == 0 || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS || errno == EROFS;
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
