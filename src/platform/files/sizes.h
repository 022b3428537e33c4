#pragma once

// The sizes in which the file services read, write and hand out bytes: the
// seams where a line or a line break may be cut, for the callers that
// size their own pieces by them and for the tests that cross them.

#include <cstddef>
#include <cstdint>

namespace platform {

// Each open file's buffer: reads fill it from the system, writes go out
// when it is full, handed to the file's io thread. Large enough that a
// large file costs few system calls and hand-offs, small enough that the
// buffers of source and target stay a few MiB.
inline constexpr std::size_t kBufferSize = 512 * 1024;

// A file being written has this many buffers: one fills while the others
// wait for or go out on its io thread, which thus writes on from buffer to
// buffer. That thread is woken once half of them are full, and the
// program, when it outruns the disk, waits once per half of them: either
// way a hand-off per half of them instead of one per buffer.
inline constexpr std::size_t kWriteBuffers = 4;

// A file with nothing buffered is read from this many bytes on by several
// threads at once, a buffer at a time (ReadBytesInAnyOrder).
inline constexpr std::int64_t kParallelFrom = 1024 * 1024;

// The largest room that WriteRoom gives.
inline constexpr std::size_t kWriteRoomMax = 64 * 1024;

} // namespace platform
