#pragma once

// The operating system's file calls that the file services make, the only
// part of them that differs between systems: files_posix.cpp and
// files_win32.cpp each give them for one system, and CMake picks the one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::os {

// `p` as the system's file calls take it whatever its length: on Windows a
// path too long for the classic calls (248 characters and more, where a
// folder's limit starts) made absolute in its long form, \\?\C:\... or
// \\?\UNC\server\...; any other path, and elsewhere every path, as it is.
std::filesystem::path SystemPath(const std::filesystem::path& p);

// A count of bytes read or written, or -1 with errno.
using Ssize = std::ptrdiff_t;

// What an open name turned out to be; only regular files are read.
// Unknown: the system could not say (errno tells why).
enum class Kind { Regular, Directory, Fifo, Device, Socket, Other, Unknown };

// Flags of Open, as the system spells them.
extern const int kReadOnly;
extern const int kWriteOnly;
extern const int kCreate;
extern const int kExclusive;
// Added to the flags of an open for reading: it must not wait, as for a
// FIFO without a writer; MakeBlocking undoes it. 0 where opens never wait.
extern const int kNonBlocking;

// Opens `p` with `flags`; a file it creates is its owner's alone until it
// gets its rights, and on Windows removed by the system when it is closed
// or the process ends, until KeepOnClose. Not inherited by child
// processes. -1 with errno.
int Open(const std::filesystem::path& p, int flags);
// Lets the file that Open created under `fd` outlive its close, right
// before it is named for good. False with errno.
bool KeepOnClose(int fd);
Ssize Read(int fd, void* buf, std::size_t n);
Ssize Write(int fd, const void* buf, std::size_t n);
int CloseFd(int fd);
bool MakeBlocking(int fd);

// Reads at `offset` without moving the file's position, for reads from
// several threads at once; and the position itself. Where the system's
// descriptors have no such reads, ReadsAtOffsets is false and the file is
// read in order.
bool ReadsAtOffsets() noexcept;
Ssize ReadAt(int fd, void* buf, std::size_t n, std::int64_t offset);
bool Position(int fd, std::int64_t& at);
bool SetPosition(int fd, std::int64_t at);

bool Length(int fd, std::int64_t& len);
Kind KindOf(int fd);
// What `p` names, for an open that failed before the kind was known (a
// socket cannot be opened at all, a folder not for writing).
Kind KindOfPath(const std::filesystem::path& p);

// Returned by OpenUnnamed where the system, or the folder's file system,
// has no files without a name.
inline constexpr int kNoUnnamedFiles = -2;

// A new file without a name in `folder`, its owner's alone: a crash or kill
// leaves nothing behind. -1 with errno, or kNoUnnamedFiles.
int OpenUnnamed(const std::filesystem::path& folder);
// Gives the unnamed file `fd` the new name `to`. False with errno.
bool LinkUnnamed(int fd, const std::filesystem::path& to);

// Who may read a replacement's source, for GiveRights: what its rights let
// owner, group and others do, its owner and group, its mode and its access
// list in the system's form. Empty where the system keeps rights by name
// (KeepSecurity).
struct Model {
    unsigned rights = 0;
    unsigned mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::string accessList;
};
Model ModelOf(int fd);
// Gives the new file `fd` the rights it is to have under the name `target`
// (see CommitReplacement), never letting anyone read it who cannot read the
// model. Where `keepsNoRights` (KeepsNoRights) the system's refusal to set
// them is no failure. -1 with errno when they cannot be set, as the file
// must then not be named.
int GiveRights(int fd, const std::filesystem::path& target, const Model& model, bool keepsNoRights);
// Gives the new file `to` the access list of an existing `from` right after
// it was created, where the system keeps rights by name.
void KeepSecurity(const std::filesystem::path& from, const std::filesystem::path& to);
// True for a file system that keeps no owners or permissions (FAT, exFAT,
// NTFS without them), whose files cannot be given any.
bool KeepsNoRights(const std::filesystem::path& folder);

// Why a file in `folder` could not replace `target` there, asked before
// anything is written.
enum class Refusal { None, AppendOnly, OthersFile };
Refusal RefusesReplacing(const std::filesystem::path& folder, const std::filesystem::path& target);

// Holds the temporary file `fd`, named `temp` (empty while it has no name),
// as alive for as long as it is open, so that RemoveIfDead leaves it; false
// when it is already gone (taken for a dead one).
bool HoldTemp(int fd, const std::filesystem::path& temp);
// Removes the temporary file `p` of an earlier run if no live run holds it.
void RemoveIfDead(const std::filesystem::path& p);
// True where a file must be closed before it can be renamed.
bool ClosedForRename() noexcept;

// Starts bringing the bytes [from, from + n) of the file in from the disk
// without waiting for them, for reads that come soon.
void StartReadAhead(int fd, std::int64_t from, std::int64_t n);
// Starts bringing the bytes [from, from + n) of the file to the disk
// without waiting for them, so that the sync at the end finds most there.
void StartWriteBack(int fd, std::int64_t from, std::int64_t n);
// Brings the file's data to the disk. False with errno.
bool SyncData(int fd);
// Brings the folder's entries to the disk. False with errno.
bool SyncFolder(const std::filesystem::path& folder);

// Renames `from` to `to`, replacing a file `to` of any attributes.
bool Rename(const std::filesystem::path& from, const std::filesystem::path& to,
            std::error_code& ec);
int Unlink(const std::filesystem::path& p);

// See platform::NameFits.
bool NameFits(const std::filesystem::path& path) noexcept;

} // namespace platform::os
