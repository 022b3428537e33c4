#pragma once

// File systems that a test mounts for itself, to meet a full disk or a
// read-only folder for real. Mounting needs root; the calls say why they
// could not mount, for the test to skip with. POSIX only.

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace testfiles {

// A file system mounted for one test; root only.
class Mount {
public:
    Mount() = default;
    ~Mount()
    {
        if (!at_.empty())
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    // A tmpfs of `size` at `at`; false with the reason when it cannot be.
    bool Tmpfs(const std::filesystem::path& at, const char* size, std::string& why)
    {
        std::filesystem::create_directories(at);
        if (::geteuid() != 0)
            return why = "mounting a small file system needs root", false;
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, size) != 0)
            return why = std::string("mount failed: ") + std::strerror(errno), false;
        at_ = at;
        return true;
    }

    // `at` again, read-only, over itself.
    bool ReadOnlyBind(const std::filesystem::path& at, std::string& why)
    {
        if (::geteuid() != 0)
            return why = "a read-only bind mount needs root", false;
        if (::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return why = std::string("bind mount failed: ") + std::strerror(errno), false;
        at_ = at;
        if (::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return why = std::string("read-only remount failed: ") + std::strerror(errno), false;
        return true;
    }

    // A file system that the test mounted on its own at `at`, undone here.
    void Adopt(const std::filesystem::path& at) { at_ = at; }

    // `from` (a file or a folder) mounted over `at`; `at` is then busy: it
    // cannot be renamed over or removed.
    bool Bind(const std::filesystem::path& from, const std::filesystem::path& at, std::string& why)
    {
        if (::geteuid() != 0)
            return why = "a bind mount needs root", false;
        if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return why = std::string("bind mount failed: ") + std::strerror(errno), false;
        at_ = at;
        return true;
    }

    void Undo()
    {
        if (!at_.empty())
            ::umount2(at_.c_str(), MNT_DETACH);
        at_.clear();
    }

private:
    std::filesystem::path at_;
};

} // namespace testfiles
#endif
