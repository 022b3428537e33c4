#pragma once

// What a folder holds, to show that a failed run changed nothing in it.

#include "testfiles.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace testfiles {

// Everything below `root`: names, kinds, the bytes of files (by length and
// hash) and link targets.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root)
{
    std::map<std::string, std::string> all;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::end(it); ++it) {
        const auto rel = std::filesystem::relative(it->path(), root).string();
        const auto st = it->symlink_status();
        if (std::filesystem::is_symlink(st))
            all[rel] = "link to " + std::filesystem::read_symlink(it->path()).string();
        else if (std::filesystem::is_regular_file(st)) {
            const std::string bytes = ReadFile(it->path());
            all[rel] = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                       std::to_string(std::hash<std::string>{}(bytes));
        } else if (std::filesystem::is_directory(st))
            all[rel] = "folder";
        else
            all[rel] = "other";
    }
    return all;
}

} // namespace testfiles
