#pragma once

// File services on numbered handles. Text read from a file is decoded
// through the ANSI code page, one character per byte. Every failure throws
// platform::Error with a classic error number. One thread at a time calls
// them; behind the handles each large file being written has a thread of
// its own that writes behind, the system reads ahead of a large file being
// read, and ReadBytesInAnyOrder reads a large file with several threads at
// once.

#include "platform/files/codepage.h"
#include "platform/files/error.h"
#include "platform/files/fileid.h"
#include "platform/files/sizes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <type_traits>

namespace platform {

using Handle = int;
inline constexpr Handle kMaxHandle = 255;

// The lowest handle number (1 to 255) that no open file uses.
// Throws: 67 when every number is taken.
Handle NextFreeHandle();

// Opens `path` under `h` for sequential text reading from its first byte.
// Only a regular file is opened, without waiting on a FIFO or device.
// Throws: 52 bad handle, 55 handle in use, 75 not a regular file (with a
// text that names its kind), 53/76/70... from the system.
void OpenTextInput(const std::filesystem::path& path, Handle h);

// Opens `path` under `h` for reading raw bytes, read access only; other
// programs may read and write it meanwhile. Throws as OpenTextInput.
void OpenBinaryRead(const std::filesystem::path& path, Handle h);

// Opens under `h`, for writing raw bytes, a new empty file that is to
// replace `target` as a whole; `target` itself stays as it is until
// CommitReplacement. Files are written only this way. `model` is an open
// handle of the file whose data the new one will hold (the source): the new
// file is never open to more people than it. Where the system offers it the
// file has no name until then, so that not even a kill leaves it behind;
// else it is a hidden file beside `target`, readable by its owner alone,
// whose name has a short, fixed length whatever the length of `target`'s,
// and which an interruption removes (see platform/files/interrupt.h).
// While it lives it is held so that other runs can tell it from the file
// of a run that died before its rename (a kill, a power cut); such files
// in `target`'s folder are removed here. Closing or abandoning `h` instead
// of committing drops the file. Throws as OpenTextInput; 52 when `model` is
// not open; 70 for a folder where the file could not take `target`'s name, nor
// be removed again (append-only; in a sticky folder a `target` of another
// user).
void OpenReplacement(const std::filesystem::path& target, Handle h, Handle model);

// Writes what is pending, gives the file its rights, brings its data to
// the disk, closes `h` and gives its file the name `target`, replacing a
// file of that name of any attributes in one step; then brings the folder's
// new entry to the disk, so that after a crash `target` is either the old
// file or the new one, whole. Returns false (with errno) when only that
// last step failed: `target` is the new file, but it may not yet be on the
// disk. The rights (POSIX): an old target's permission bits, narrowed to
// those of `model`; its owner only where it is the model's or the
// process's, its group only where it is the model's or the process's
// (else the group gets no more than others), its access list without
// entries for users and groups that may not read the model. An old target
// that is a link gives nothing. Without an old target the model's bits
// under the umask, as a copy gets them. They are set before the file has
// any name; on a file system that keeps no rights (FAT, exFAT) the system's
// refusal to set them is no failure. On Windows an old target's security
// and attributes are kept. On failure before the rename the file is
// dropped, `target` is unchanged and `h` is free. Throws: 52, 54 not a
// replacement, 61, 57, 70, 75...
bool CommitReplacement(Handle h, const std::filesystem::path& target);

// For tests: `seen` is called with each name a replacement's file gets (a
// temporary one, then the target) right when it has it; nullptr for none.
void WatchReplacementNames(void (*seen)(const std::filesystem::path& named)) noexcept;

// False when the name of `path` is longer than its folder takes, or the
// whole path longer than the system takes. Throws nothing.
bool NameFits(const std::filesystem::path& path) noexcept;

// For tests: false makes OpenReplacement use a named file everywhere.
void UseUnnamedFiles(bool allowed) noexcept;

// Reads the next bytes.size() bytes, decoded, into `buffer`. Returns how
// many characters were read: fewer only where the file ends first.
// Throws: 52, 54, 57.
std::size_t ReadText(Handle h, std::u16string& buffer);

// Reads the next bytes.size() raw bytes into `bytes`. Returns how many were
// read: fewer only where the file ends first. Throws: 52, 54, 57.
std::size_t ReadBytes(Handle h, std::span<std::uint8_t> bytes);

// The next bytes (at least one, at most `maxBytes`; none at the end of the
// file) without copying, as a view into the file's buffer, valid until the
// next call on `h`. Throws as ReadBytes.
std::span<const std::uint8_t> ReadBytesView(Handle h, std::size_t maxBytes);

// Hands the next `maxBytes` bytes (fewer where the file ends first) to
// `take` in pieces, without copying, and moves past them. Pieces of a large
// file are read by several threads at once and come in any order, each to
// a call of `take` that may run beside others: `take` must allow that, and
// must not throw. Returns how many bytes there were. Throws as ReadBytes.
// `take` is called as take(context, at, piece), `at` being the piece's
// offset from where the reading began: a plain function, no wrapper around
// it on the way to each piece.
using PieceTaker = void (*)(void* context, std::int64_t at,
                            std::span<const std::uint8_t> piece) noexcept;
std::int64_t ReadBytesInAnyOrder(Handle h, std::int64_t maxBytes, PieceTaker take, void* context);

// The same for any callable `take(at, piece)`.
template <class Take> std::int64_t ReadBytesInAnyOrder(Handle h, std::int64_t maxBytes, Take&& take)
{
    using T = std::remove_reference_t<Take>;
    return ReadBytesInAnyOrder(
        h, maxBytes,
        [](void* context, std::int64_t at, std::span<const std::uint8_t> piece) noexcept {
            (*static_cast<T*>(context))(at, piece);
        },
        const_cast<void*>(static_cast<const void*>(&take)));
}

// Writes exactly `bytes` at the current position and moves past them.
// Throws: 52, 54 (not open for writing), 61 disk full, 57.
void WriteBytes(Handle h, std::span<const std::uint8_t> bytes);

// Room for `size` bytes at the write position of `h`, in its buffer, for a
// caller that builds its bytes in place: WriteBytes with bytes that start
// there copies nothing. Valid until the next call on `h`; empty for a size
// above kWriteRoomMax. Throws as WriteBytes (pending bytes may be written).
std::span<std::uint8_t> WriteRoom(Handle h, std::size_t size);

// Length of the open file in bytes. Throws: 52, 57.
std::int64_t LengthOf(Handle h);

// Length of the named file in bytes. Throws: 53, 76, 70...
std::int64_t FileLength(const std::filesystem::path& path);

// The stamp of the open file `h`. Throws: 52, 57.
FileStamp StampOf(Handle h);

// Writes what is pending and closes `h`; the number is free again, also when
// the final write fails. Throws: 52 not open, 61, 57.
void Close(Handle h);

// Closes `h` without writing what is pending; for failure paths. Does
// nothing for a handle that is not open.
void Abandon(Handle h) noexcept;

// Closes every open file. Throws the first failure after closing them all.
void CloseAll();

// Makes `path` the process's current folder. Throws: 76, 70, 68...
void ChangeDir(const std::filesystem::path& path);

// How many handles are open; for tests and diagnostics.
int OpenHandleCount() noexcept;

} // namespace platform
