#pragma once

// Names compared as a file system that ignores letter case compares them:
// character by character under Unicode's simple case folding.

#include <filesystem>

namespace platform {

// `c` under simple case folding ("Ä" gives "ä", "ẞ" gives "ß"); itself where
// it has no other case.
char32_t SimpleCaseFold(char32_t c) noexcept;

// True when `a` and `b` are equal ignoring letter case. Names that are no
// valid Unicode are compared byte for byte. Throws nothing.
bool EqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;

} // namespace platform
