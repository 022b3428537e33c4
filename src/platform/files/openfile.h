#pragma once

// Inside the file services: an open file as the handle table holds it (its
// descriptor, its buffers, its io thread) and the table itself, shared by
// the reader, the writer, the replacement file and the parallel reader.

#include "platform/files/error.h"
#include "platform/files/files.h"
#include "platform/files/files_os.h"
#include "platform/files/iothread.h"
#include "platform/files/sizes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

namespace platform::files {

// Behind the buffer: bytes a caller may read past the end of a view.
inline constexpr std::size_t kTailRoom = 64;

// Reads and writes start page-aligned: the system copies between its page
// cache and a buffer aligned like it several times faster.
inline constexpr std::size_t kBufferAlign = 4096;

struct BufferDeleter {
    void operator()(std::uint8_t* p) const noexcept
    {
        ::operator delete[](p, std::align_val_t{kBufferAlign});
    }
};

// kBufferSize and kTailRoom bytes, the last zeros.
using Buffer = std::unique_ptr<std::uint8_t[], BufferDeleter>;
Buffer NewBuffer();

enum class Mode { TextInput, BinaryRead, BinaryWrite };

struct OpenFile {
    int fd = -1;
    Mode mode = Mode::TextInput;
    std::filesystem::path path; // of a replacement: its target
    Buffer buf = NewBuffer();
    // Offsets into buf. Reading: the unread bytes are [begin, end).
    // Writing: the bytes [0, end) are pending.
    std::size_t begin = 0;
    std::size_t end = 0;
    // Written files are replacements: without a name yet, or under the
    // temporary name `temp`, which goes when the file is not committed.
    bool unnamed = false;
    std::filesystem::path temp;
    os::Model model;              // who may read the replacement's source
    bool keepsNoRights = false;   // its file system keeps no owners or permissions
    std::int64_t writtenBack = 0; // bytes sent on to the disk
    std::int64_t handed = 0;      // writing: bytes handed to the system or to io
    // Writing a file larger than one buffer: the other kWriteBuffers - 1
    // buffers, which io writes while buf fills, the one whose write was
    // started first in front; it is the one filled next.
    std::vector<Buffer> ring;
    // Set by io's calls: the first failure of a write (errno, -1 where no
    // byte was taken).
    std::atomic<int> writeError{0};
    // Reading: the offset of the next byte from the system, and up to
    // where the system was asked to bring the bytes in ahead of it.
    std::int64_t readTo = 0;
    std::int64_t askedTo = 0;
    std::unique_ptr<IoThread> io; // last, so that it stops before the rest goes

    std::uint8_t* At(std::size_t offset) const noexcept { return buf.get() + offset; }
};

// --- The handle table ---

extern std::array<std::unique_ptr<OpenFile>, kMaxHandle + 1> g_files;

// The table's entry for `h`. Throws: 52 for a number out of range.
inline std::unique_ptr<OpenFile>& Slot(Handle h)
{
    if (h < 1 || h > kMaxHandle)
        Raise(errBadFileNameOrNumber);
    return g_files[static_cast<std::size_t>(h)];
}

// The open file `h`. Throws: 52 when it is not open.
inline OpenFile& Get(Handle h)
{
    auto& f = Slot(h);
    if (!f)
        Raise(errBadFileNameOrNumber);
    return *f;
}

// The open file `h`, open for reading. Throws: 52, 54 when open for writing.
inline OpenFile& Reading(Handle h)
{
    OpenFile& f = Get(h);
    if (f.mode == Mode::BinaryWrite)
        Raise(errBadFileMode);
    return f;
}

// The open file `h`, open for writing. Throws: 52, 54 when open for reading.
inline OpenFile& Writing(Handle h)
{
    OpenFile& f = Get(h);
    if (f.mode != Mode::BinaryWrite)
        Raise(errBadFileMode);
    return f;
}

// Stops the file's io thread, closes its descriptor if it is still open and
// removes a replacement's temporary name: what is left of a file given up.
void Discard(OpenFile& f) noexcept;

struct Discarder {
    void operator()(OpenFile* f) const noexcept
    {
        Discard(*f);
        delete f;
    }
};

// An open file out of the table, discarded when it goes.
using Owned = std::unique_ptr<OpenFile, Discarder>;

// Takes the open file `h` out of the table: its number is free again.
// Throws: 52 when it is not open.
Owned Take(Handle h);

// Opens `path` under `h` with `flags` in `mode`; only a regular file is
// opened, without waiting on a FIFO or device. Throws as OpenTextInput.
OpenFile& Open(const std::filesystem::path& path, Handle h, Mode mode, int flags);

// The io thread of a file being written, started on first use with the
// ring of buffers and room for their calls; none where the system has no
// thread or no memory for it and its buffers, and the file is then written
// on the calling thread.
IoThread* Io(OpenFile& f);

// --- The writer ---

// Writes out all that is pending and waits until it is written.
void Drain(OpenFile& f);

// Waits for what the io thread is writing; throws its failure.
void WaitForWrites(OpenFile& f);

} // namespace platform::files
