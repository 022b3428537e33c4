#pragma once

// Which file a name leads to, as the file system tells files apart, whether
// it changed, and whether a path is short enough for the system to take.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// A file's identity: its device (on Windows its volume) and its number
// there. Two names with the same identity lead to the same file, however
// they are spelt (letter case on a file system that ignores it, links,
// "..").
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t index = 0;

    auto operator<=>(const FileId&) const = default;
};

// What tells whether a file changed between two looks at it: which file it
// is, its length and the time it was last written.
struct FileStamp {
    FileId id;
    std::int64_t length = 0;
    std::int64_t written = 0; // in the system's own unit

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file `path` leads to (links followed). Throws
// platform::Error: 53, 76, 70...
FileStamp StampOf(const std::filesystem::path& path);

// The stamp of the open file `fd`, a descriptor of the C library. Throws
// platform::Error: 57...
FileStamp StampOfDescriptor(int fd);

// The identity of the file `path` leads to (links followed); nothing when
// there is none or it cannot be asked for. Throws nothing.
std::optional<FileId> FileIdOf(const std::filesystem::path& path) noexcept;

// True when the file system of `folder` may treat names that differ only
// in letter case as one name: FAT, exFAT, NTFS, FUSE, SMB shares, folders
// that fold case (ext4's casefold); always on Windows and macOS. True also
// where it cannot be asked. Throws nothing.
bool MayIgnoreCase(const std::filesystem::path& folder) noexcept;

// True when `target` may be `source` under another name: the same identity,
// or, on a file system that may ignore letter case, the same path ignoring
// it (in the source's folder, or as a whole). Throws nothing.
bool MaySpellSameFile(const std::filesystem::path& source,
                      const std::filesystem::path& target) noexcept;

// False when the whole of `path` is longer than the system takes in one
// call (PATH_MAX); Windows gives its own error for a path too long.
bool PathFits(const std::filesystem::path& path) noexcept;

} // namespace platform
