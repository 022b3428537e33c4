// The file services' system calls on Windows: the C runtime's descriptors
// for reading and writing, the Win32 calls for what they lack (a sync, a
// replacement that keeps an old file's security and attributes).

#include "platform/files/files_os.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace platform::os {

const int kReadOnly = _O_RDONLY;
const int kWriteOnly = _O_WRONLY;
const int kCreate = _O_CREAT;
const int kExclusive = _O_EXCL;
// Opens on Windows do not wait for a writer; nothing to switch back.
const int kNonBlocking = 0;

fs::path SystemPath(const fs::path& p)
{
    const std::wstring& text = p.native();
    constexpr std::size_t kClassic = MAX_PATH - 12; // the longest folder path
    if ((text.size() < kClassic && p.is_absolute()) || text.starts_with(L"\\\\?\\") ||
        text.starts_with(L"\\\\.\\"))
        return p;
    // Absolute, with backslashes and without "." or "..", as the long form
    // takes it literally; the limit is the absolute path's.
    std::wstring full(32768, L'\0');
    const DWORD n =
        GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size())
        return p;
    full.resize(n);
    if (full.size() < kClassic)
        return p;
    if (full.starts_with(L"\\\\"))
        return fs::path(L"\\\\?\\UNC\\" + full.substr(2));
    return fs::path(L"\\\\?\\" + full);
}

namespace {

// errno for the Win32 errors of creating a file, as the C runtime gives
// them for its own opens.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    default:
        return EINVAL;
    }
}

bool DeleteOnClose(HANDLE file, bool on)
{
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info) != 0;
}

// A file created new, as a replacement's is:
// marked for deletion on its last close, so that the system removes it
// however the process ends, until KeepOnClose; open to a deletion by name
// meanwhile, for the console's event handler.
int CreateNew(const fs::path& p)
{
    const HANDLE file = CreateFileW(SystemPath(p).c_str(), GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    // A file system without delete dispositions keeps the file as before:
    // the handlers and the clean-up of dead temporary files remove it.
    DeleteOnClose(file, true);
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        const int err = errno;
        CloseHandle(file);
        errno = err;
    }
    return fd;
}

} // namespace

// Windows keeps who may read a file in its security, not in a mode: the
// mode only says whether it is read-only.
int Open(const fs::path& p, int flags)
{
    if ((flags & (_O_CREAT | _O_EXCL)) == (_O_CREAT | _O_EXCL))
        return CreateNew(p);
    // Files read are read from start to end: the system reads ahead.
    const int sequential = (flags & (_O_WRONLY | _O_RDWR)) ? 0 : _O_SEQUENTIAL;
    const int fd = _wopen(SystemPath(p).c_str(), flags | sequential | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    // The runtime calls a file in use and a write-protected medium "access
    // denied"; the messages tell them apart.
    if (fd < 0 && errno == EACCES) {
        const unsigned long err = _doserrno;
        if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION)
            errno = EBUSY;
        else if (err == ERROR_WRITE_PROTECT)
            errno = EROFS;
    }
    return fd;
}

bool KeepOnClose(int fd)
{
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file != INVALID_HANDLE_VALUE && DeleteOnClose(file, false))
        return true;
    errno = EIO;
    return false;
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

bool MakeBlocking(int)
{
    return true;
}

// The C runtime's descriptors share one position between threads.
bool ReadsAtOffsets() noexcept
{
    return false;
}

Ssize ReadAt(int, void*, std::size_t, std::int64_t)
{
    errno = ENOSYS;
    return -1;
}

bool Position(int fd, std::int64_t& at)
{
    at = _telli64(fd);
    return at >= 0;
}

bool SetPosition(int fd, std::int64_t at)
{
    return _lseeki64(fd, at, SEEK_SET) >= 0;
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
        return Kind::Unknown;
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

// _wopen refuses a folder as access denied.
Kind KindOfPath(const fs::path& p)
{
    const DWORD attr = GetFileAttributesW(SystemPath(p).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory
                                                                                : Kind::Regular;
}

int OpenUnnamed(const fs::path&)
{
    return kNoUnnamedFiles;
}

bool LinkUnnamed(int, const fs::path&)
{
    errno = ENOSYS;
    return false;
}

Model ModelOf(int)
{
    return {};
}

// The security comes by name (KeepSecurity), the attributes with the rename.
int GiveRights(int, const fs::path&, const Model&, bool)
{
    return 0;
}

// What FAT and exFAT cannot keep, Windows does not ask of them.
bool KeepsNoRights(const fs::path&)
{
    return false;
}

Refusal RefusesReplacing(const fs::path&, const fs::path&)
{
    return Refusal::None;
}

// An open file is held by its sharing: opened without delete sharing, no
// other run can remove it.
bool HoldTemp(int, const fs::path&)
{
    return true;
}

// A dead run's file is one that nobody holds open any more.
void RemoveIfDead(const fs::path& p)
{
    DeleteFileW(p.c_str());
}

bool ClosedForRename() noexcept
{
    return true;
}

// So that the new file is never open to more people than `from` while it
// is written; ReplaceFileW would merge the lists only at the end. Where
// that list cannot be read the new file keeps what the folder gave it.
void KeepSecurity(const fs::path& from, const fs::path& to)
{
    const fs::path source = SystemPath(from);
    DWORD need = 0;
    GetFileSecurityW(source.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    if (need == 0)
        return;
    std::vector<std::uint8_t> sd(need);
    if (GetFileSecurityW(source.c_str(), DACL_SECURITY_INFORMATION, sd.data(), need, &need))
        SetFileSecurityW(SystemPath(to).c_str(), DACL_SECURITY_INFORMATION, sd.data());
}

// The system reads ahead on its own in files opened for sequential reads.
void StartReadAhead(int, std::int64_t, std::int64_t) {}

// The system writes behind on its own.
void StartWriteBack(int, std::int64_t, std::int64_t) {}

bool SyncData(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle))
        return true;
    const DWORD error = GetLastError();
    errno = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
    return false;
}

// The rename's journal entry is NTFS's own business.
bool SyncFolder(const fs::path&)
{
    return true;
}

// ReplaceFileW keeps an old file's security and more, and MoveFileExW
// replaces where there is none (both where _wrename refuses); a read-only,
// hidden or system file only once those attributes are off, which the new
// file then takes over.
bool Rename(const fs::path& fromGiven, const fs::path& toGiven, std::error_code& ec)
{
    const fs::path from = SystemPath(fromGiven);
    const fs::path to = SystemPath(toGiven);
    constexpr DWORD kInTheWay =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const DWORD attr = GetFileAttributesW(to.c_str());
    const bool old = attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
    // A file that another program holds cannot be replaced: asked first, so
    // that no half-done replacement leaves a file of its own behind (Wine's
    // ReplaceFileW does).
    if (old) {
        const HANDLE held =
            CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        const DWORD error = GetLastError();
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
        } else if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            ec = std::error_code(static_cast<int>(error), std::system_category());
            return false;
        }
    }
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

int Unlink(const fs::path& p)
{
    return _wunlink(SystemPath(p).c_str());
}

bool NameFits(const fs::path& path) noexcept
{
    return path.filename().native().size() <= 255;
}

} // namespace platform::os
