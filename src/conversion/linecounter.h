#pragma once

#include "conversion/sizes.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace modToUTF8 {

// The automatic method splits files shorter than this many bytes.
inline constexpr std::int64_t kSplitBelow = 1024 * 1024;

enum CountMethod : int {
    CountAutomatic = 0, // whole-file split below 1,048,576 bytes, else chunked scan
    CountSplit = 1,     // CR LF pairs; -1 for an empty file
    CountChunked = 2,   // CR characters, in pieces read in parallel; 0 for an empty file
};

// What the count finds in a file's bytes: its CR, LF and NUL bytes, its
// length, its first two bytes (for a byte-order mark) and a hash of every
// byte at its place. The conversion finds the same in what it reads, so
// that a source changed in between shows, even where its length and times
// stayed the same.
struct LineBreaks {
    std::int64_t crs = 0;
    std::int64_t lfs = 0;
    std::int64_t nuls = 0;
    std::int64_t bytes = 0;
    std::uint64_t hash = 0;
    std::uint8_t first[2] = {0, 0}; // zeros beyond the end of the file

    LineBreaks& operator+=(const LineBreaks& more) noexcept;
    friend bool operator==(const LineBreaks&, const LineBreaks&) = default;
};

// The counts and the hash of the bytes `bytes`, which lie at offset `at` of
// a file: pieces of a file, taken in any order and cut anywhere, added up
// give what the whole file gives. The hash sums each four-byte word times a
// factor of its place; an edit of a single word always changes it.
LineBreaks CountBreaksAt(std::int64_t at, std::span<const std::uint8_t> bytes) noexcept;

// Counts the line breaks of the file at `path` by `method` (any value other
// than 0 and 1 means the chunked scan, the count that the converter runs).
// The chunked scan puts all it finds into `found`, where given; its `crs`
// is the result. Closes every file the program holds open before it
// returns. Throws platform::Error when the file cannot be opened, measured
// or read; its own file is closed then, no other.
std::int64_t CountLines(std::filesystem::path path, int method, LineBreaks* found = nullptr);

// True for a file with at least two LFs and no CR at all: its lines end in
// LF alone, as on Unix, and since a LF is no line break here it would come
// out as one line.
inline bool HasUnixLineEndsOnly(const LineBreaks& breaks)
{
    return breaks.crs == 0 && breaks.lfs >= 2;
}

} // namespace modToUTF8
