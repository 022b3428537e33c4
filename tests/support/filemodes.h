#pragma once

// A file's permission bits, read and shown as `ls -l` users know them.

#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace testfiles {

// The permission bits of `p` (links followed), with setuid, setgid and sticky.
inline mode_t ModeOf(const std::filesystem::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// "0640".
inline std::string Octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

} // namespace testfiles
#endif
