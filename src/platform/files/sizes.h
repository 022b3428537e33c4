#pragma once

// The sizes in which the file services read, write and hand out bytes: the
// seams where a line or a line break may be cut, for the callers that
// size their own pieces by them and for the tests that cross them.

#include <cstddef>
#include <cstdint>

namespace platform {

// Each open file's buffer: reads fill it from the system, writes go out
// when it is full. Large enough that the 4,096-byte reads of the line
// counter and the per-line writes of the converter cost no system call each.
inline constexpr std::size_t kBufferSize = 256 * 1024;

// A file with nothing buffered is read from this many bytes on by several
// threads at once, a buffer at a time (ReadBytesInAnyOrder).
inline constexpr std::int64_t kParallelFrom = 4 * static_cast<std::int64_t>(kBufferSize);

// The longest part that ReadLineView hands out.
inline constexpr std::size_t kLineViewMax = 16 * 1024;

// The largest room that WriteRoom gives.
inline constexpr std::size_t kWriteRoomMax = 64 * 1024;

} // namespace platform
