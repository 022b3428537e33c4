// The handle table: numbers handed out, files opened under them and given
// up, closed one by one or all at once, and what an open file tells of
// itself.

#include "platform/files/files.h"

#include "platform/files/files_os.h"
#include "platform/files/interrupt.h"
#include "platform/files/openfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace files {

std::array<std::unique_ptr<OpenFile>, kMaxHandle + 1> g_files;

Buffer NewBuffer()
{
    constexpr std::size_t size = kBufferSize + kTailRoom;
    auto* p = static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{kBufferAlign}));
    std::memset(p + size - kTailRoom, 0, kTailRoom);
    return Buffer(p);
}

void Discard(OpenFile& f) noexcept
{
    f.io.reset(); // before the descriptor goes
    if (f.fd >= 0)
        os::CloseFd(std::exchange(f.fd, -1));
    if (!f.temp.empty()) {
        HoldInterrupts hold;
        os::Unlink(f.temp);
        ClearPendingTemp();
        f.temp.clear();
    }
}

Owned Take(Handle h)
{
    Get(h);
    return Owned(Slot(h).release());
}

namespace {

std::string NotAFileText(os::Kind kind)
{
    switch (kind) {
    case os::Kind::Directory:
        return "Das ist ein Ordner, keine Datei.";
    case os::Kind::Fifo:
        return "Das ist eine benannte Pipe (FIFO), keine gewöhnliche Datei.";
    case os::Kind::Device:
        return "Das ist ein Gerät, keine gewöhnliche Datei.";
    case os::Kind::Socket:
        return "Das ist ein Socket, keine gewöhnliche Datei.";
    default:
        return "Das ist keine gewöhnliche Datei.";
    }
}

} // namespace

OpenFile& Open(const fs::path& path, Handle h, Mode mode, int flags)
{
    auto& slot = Slot(h);
    if (slot)
        Raise(errFileAlreadyOpen);
    auto f = std::make_unique<OpenFile>();
    // Only regular files are read: the open must not wait for a FIFO's
    // writer, and the kind is known before a byte is read.
    const bool reading = mode != Mode::BinaryWrite;
    f->fd = os::Open(path, reading ? flags | os::kNonBlocking : flags);
    if (f->fd < 0) {
        const int err = errno;
        if (err == ENXIO || err == EACCES || err == EISDIR)
            if (const os::Kind kind = os::KindOfPath(path);
                kind == os::Kind::Directory || (reading && kind != os::Kind::Regular))
                throw Error(errPathFileAccess, NotAFileText(kind));
        RaiseErrno(err, path);
    }
    const os::Kind kind = os::KindOf(f->fd);
    if (kind == os::Kind::Unknown) { // what the file is could not be asked: say why
        const int err = errno;
        os::CloseFd(f->fd);
        RaiseErrno(err, path);
    }
    if (kind == os::Kind::Directory || (reading && kind != os::Kind::Regular)) {
        os::CloseFd(f->fd);
        throw Error(errPathFileAccess, NotAFileText(kind));
    }
    if (reading && !os::MakeBlocking(f->fd)) {
        const int err = errno;
        os::CloseFd(f->fd);
        RaiseErrno(err, path);
    }
    f->mode = mode;
    f->path = path;
    slot = std::move(f);
    return *slot;
}

IoThread* Io(OpenFile& f)
{
    if (!f.io) {
        try {
            std::vector<Buffer> ring;
            for (std::size_t i = 1; i < kWriteBuffers; ++i)
                ring.push_back(NewBuffer());
            f.io = std::make_unique<IoThread>(kWriteBuffers - 1);
            f.ring = std::move(ring);
        } catch (const std::system_error&) {
            return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return f.io.get();
}

} // namespace files

using namespace files;

Handle NextFreeHandle()
{
    for (Handle h = 1; h <= kMaxHandle; ++h)
        if (!g_files[static_cast<std::size_t>(h)])
            return h;
    Raise(errTooManyFiles);
}

void Close(Handle h)
{
    const Owned f = Take(h);
    Drain(*f);
    f->io.reset();
    // A failed close of a written file can mean its data did not arrive.
    const bool closed = os::CloseFd(std::exchange(f->fd, -1)) == 0 || errno == EINTR;
    const int err = errno;
    if (!closed && f->mode == Mode::BinaryWrite)
        RaiseErrno(err, f->path); // a replacement not committed is dropped all the same
}

void Abandon(Handle h) noexcept
{
    if (h >= 1 && h <= kMaxHandle)
        Owned(g_files[static_cast<std::size_t>(h)].release());
}

void CloseAll()
{
    std::exception_ptr first;
    for (Handle h = 1; h <= kMaxHandle; ++h) {
        if (!g_files[static_cast<std::size_t>(h)])
            continue;
        try {
            Close(h);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

int OpenHandleCount() noexcept
{
    return static_cast<int>(
        std::count_if(g_files.begin(), g_files.end(), [](const auto& f) { return f != nullptr; }));
}

std::int64_t LengthOf(Handle h)
{
    OpenFile& f = Get(h);
    if (f.mode == Mode::BinaryWrite) // what is handed over counts
        WaitForWrites(f);
    std::int64_t len = 0;
    if (!os::Length(f.fd, len))
        RaiseErrno(errno, f.path);
    if (f.mode == Mode::BinaryWrite) // written from the first byte on
        len = std::max<std::int64_t>(len, f.handed + static_cast<std::int64_t>(f.end));
    return len;
}

FileStamp StampOf(Handle h)
{
    return StampOfDescriptor(Get(h).fd);
}

} // namespace platform
