#pragma once

// What a running program of ours is writing: its new target, named or not,
// seen through /proc. Linux only.

#ifndef _WIN32
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace testfiles {

struct NewTarget {
    long long size = -1; // -1 while there is none
    bool unnamed = false;
};

// The file that `pid` has open in `folder` other than `known`: its new
// target, named or unnamed (a link in /proc that reads "#... (deleted)").
inline NewTarget NewTargetOf(pid_t pid, const std::filesystem::path& folder,
                             const std::vector<std::filesystem::path>& known)
{
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code lec;
        const std::filesystem::path to = std::filesystem::read_symlink(e.path(), lec);
        if (lec || to.parent_path() != folder)
            continue;
        if (std::find(known.begin(), known.end(), to) != known.end())
            continue;
        struct stat st;
        if (::stat(e.path().c_str(), &st) == 0)
            return {st.st_size, to.filename().string().ends_with(" (deleted)")};
    }
    return {};
}

} // namespace testfiles
#endif
