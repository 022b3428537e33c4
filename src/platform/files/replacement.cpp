// The replacement file: a new file written beside its target, without a
// name where the system allows, that takes the target's name in one rename
// when it is complete and is dropped when it is not.

#include "platform/files/files.h"

#include "platform/files/files_os.h"
#include "platform/files/interrupt.h"
#include "platform/files/openfile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

using namespace files;

namespace {

// Unnamed files where the system offers them; tests turn them off to reach
// the named fallback.
bool g_unnamedAllowed = true;

// Told each name a replacement's file gets; for tests.
void (*g_namingSeen)(const fs::path&) = nullptr;

void SeeNamed(const fs::path& named) noexcept
{
    if (g_namingSeen)
        g_namingSeen(named);
}

unsigned Seed() noexcept
{
    try {
        return std::random_device{}();
    } catch (...) {
        // No random source: the clock and where the stack lies differ per run.
        int here = 0;
        return static_cast<unsigned>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^
            static_cast<long long>(reinterpret_cast<std::uintptr_t>(&here)));
    }
}

// A temporary name in `folder` of fixed, short length, so that it fits
// wherever the target's name fits: ".zf" + 8 hex digits + ".tmp".
fs::path TempName(const fs::path& folder)
{
    static std::mt19937 rng(Seed());
    char name[24];
    std::snprintf(name, sizeof name, ".zf%08x.tmp", static_cast<unsigned>(rng()));
    return folder / name;
}

fs::path FolderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// A name TempName gives.
bool IsTempName(const fs::path::string_type& name)
{
    constexpr std::size_t kLength = 15; // ".zf" + 8 + ".tmp"
    if (name.size() != kLength || name[0] != '.' || name[1] != 'z' || name[2] != 'f' ||
        name[11] != '.' || name[12] != 't' || name[13] != 'm' || name[14] != 'p')
        return false;
    for (std::size_t i = 3; i < 11; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return false;
    return true;
}

// Removes what earlier runs that ended before their rename (a kill, a
// power cut) left in `folder`; a live run's file stays.
void RemoveDeadTemps(const fs::path& folder) noexcept
{
    try {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (IsTempName(it->path().filename().native()))
                os::RemoveIfDead(it->path());
    } catch (...) {
        // What cannot be listed is left for a later run.
    }
}

// Refuses, before anything is written, a folder where the new file could
// not take the target's name, nor be removed again.
void CheckFolder(const fs::path& folder, const fs::path& target)
{
    switch (os::RefusesReplacing(folder, target)) {
    case os::Refusal::AppendOnly:
        throw Error(errPermissionDenied,
                    "Im Ordner der Zieldatei dürfen Dateien nur hinzugefügt, aber weder umbenannt "
                    "noch gelöscht werden. Bitte wählen Sie für die Zieldatei einen anderen "
                    "Ordner.");
    case os::Refusal::OthersFile:
        throw Error(errPermissionDenied,
                    "Die Zieldatei gehört einem anderen Benutzer und darf in diesem Ordner nur von "
                    "ihm ersetzt werden. Bitte wählen Sie einen anderen Namen für die Zieldatei.");
    case os::Refusal::None:
        break;
    }
}

// Opens under `h` a new hidden file of a temporary name beside `target`,
// remembered for removal on an interruption in the same step as it is
// created.
OpenFile& CreateTemp(const fs::path& target, Handle h)
{
    const fs::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = TempName(folder);
        HoldInterrupts hold;
        OpenFile* f;
        try {
            f = &Open(temp, h, Mode::BinaryWrite, os::kWriteOnly | os::kCreate | os::kExclusive);
        } catch (const Error& e) {
            if (e.Number() != errFileAlreadyExists)
                throw;
            continue;
        }
        if (!os::HoldTemp(f->fd, temp)) {
            // Taken for a dead run's file meanwhile: it is gone, try another.
            os::CloseFd(std::exchange(f->fd, -1));
            Slot(h).reset();
            continue;
        }
        SetPendingTemp(temp);
        f->temp = temp;
        f->path = target;
        return *f;
    }
    Raise(errFileAlreadyExists);
}

// Gives the unnamed file of `f` a temporary name beside `target`: linking
// cannot replace, the rename that follows can.
void NameUnnamed(OpenFile& f, const fs::path& target)
{
    const fs::path folder = target.parent_path();
    for (int attempt = 0;; ++attempt) {
        const fs::path temp = TempName(folder);
        HoldInterrupts hold;
        if (os::LinkUnnamed(f.fd, temp)) {
            SetPendingTemp(temp);
            f.temp = temp;
            SeeNamed(temp);
            return;
        }
        if (errno != EEXIST || attempt == 100)
            RaiseErrno(errno, target);
    }
}

} // namespace

void OpenReplacement(const fs::path& target, Handle h, Handle model)
{
    if (Slot(h))
        Raise(errFileAlreadyOpen);
    const fs::path folder = FolderOf(target);
    CheckFolder(folder, target);
    RemoveDeadTemps(folder);
    os::Model rights = os::ModelOf(Get(model).fd);
    const bool keepsNoRights = os::KeepsNoRights(folder);
    if (g_unnamedAllowed) {
        const int fd = os::OpenUnnamed(folder);
        if (fd >= 0) {
            // Its buffer only once the file is there: CreateTemp makes its own.
            std::unique_ptr<OpenFile> f;
            try {
                f = std::make_unique<OpenFile>();
                f->path = target;
            } catch (...) {
                os::CloseFd(fd);
                throw;
            }
            f->fd = fd;
            f->mode = Mode::BinaryWrite;
            f->unnamed = true;
            f->model = std::move(rights);
            f->keepsNoRights = keepsNoRights;
            // Held before it has a name, so that no cleaner takes it for dead.
            os::HoldTemp(fd, {});
            Slot(h) = std::move(f);
            return;
        }
        if (fd != os::kNoUnnamedFiles)
            RaiseErrno(errno, target);
    }
    OpenFile& f = CreateTemp(target, h);
    f.model = std::move(rights);
    f.keepsNoRights = keepsNoRights;
    os::KeepSecurity(target, f.temp);
}

bool CommitReplacement(Handle h, const fs::path& target)
{
    Writing(h);
    // The number is free again whatever happens; a failure drops the file.
    const Owned owned = Take(h);
    OpenFile& f = *owned;
    Drain(f);
    f.io.reset();
    // Before any name: no moment with more rights than the file will have.
    if (os::GiveRights(f.fd, target, f.model, f.keepsNoRights) != 0)
        RaiseErrno(errno, target);
    // The data first: a crash after the rename must not find it missing.
    if (!os::SyncData(f.fd))
        RaiseErrno(errno, target);
    if (f.unnamed)
        NameUnnamed(f, target);
    if (!os::KeepOnClose(f.fd))
        RaiseErrno(errno, target);
    // Elsewhere it stays open, and so held, until it has the target's name.
    if (os::ClosedForRename() && os::CloseFd(std::exchange(f.fd, -1)) != 0 && errno != EINTR)
        RaiseErrno(errno, target);
    {
        HoldInterrupts hold;
        std::error_code ec;
        if (!os::Rename(f.temp, target, ec)) {
            // Systems differ in what they report for it.
            if (ec == std::errc::filename_too_long || !NameFits(target))
                throw Error(errBadFileNameOrNumber, "Der Name der Zieldatei ist zu lang.");
            RaiseSystemError(ec, target);
        }
        PendingTempBecameTarget();
        f.temp.clear();
    }
    // Its data are on the disk already: a late failure to close says nothing.
    if (f.fd >= 0)
        os::CloseFd(std::exchange(f.fd, -1));
    SeeNamed(target);
    // The new entry, so that the rename outlives a crash. The old target is
    // gone now: a failure here leaves the conversion done, but perhaps not
    // yet on the disk.
    return os::SyncFolder(FolderOf(target));
}

void WatchReplacementNames(void (*seen)(const fs::path& named)) noexcept
{
    g_namingSeen = seen;
}

void UseUnnamedFiles(bool allowed) noexcept
{
    g_unnamedAllowed = allowed;
}

} // namespace platform
