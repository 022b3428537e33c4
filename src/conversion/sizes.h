#pragma once

// The sizes in which the conversion reads, counts and checks a source: the
// seams where a line or a line break may be cut, for the tests that cross
// them. The file services' own are in platform/files/sizes.h.

#include <cstddef>

namespace modToUTF8 {

// The converter hands the source on to the encoder in blocks of at most
// this many bytes, so that their target bytes fit the write room of the
// file services; a line of any length needs no more memory than this.
inline constexpr std::size_t kLineBlock = 16 * 1024;

// The count of CRs (of CountLines and of the encoder) sums its sixteen
// byte lanes after at most this many bytes, before a lane could overflow.
inline constexpr std::size_t kCountLaneRun = 255 * 16;

// The check for text that is UTF-8 already reads the source in blocks of
// this many bytes.
inline constexpr std::size_t kUtf8Block = 64 * 1024;

} // namespace modToUTF8
