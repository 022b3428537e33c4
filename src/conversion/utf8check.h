#pragma once

#include <filesystem>

namespace modToUTF8 {

// True when the file `source` seems to hold UTF-8 already, so that decoding
// it as ANSI would garble every umlaut: it starts with the byte-order mark
// EF BB BF, or it is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut off at the end) with at least one
// multi-byte sequence. Pure ASCII and an empty file give false: converting
// them changes nothing but the line breaks. Reads the file once, in blocks
// of fixed size, and stops at the first byte that is not well-formed UTF-8.
// Opens and closes a handle of its own; other open files stay open.
// Throws platform::Error (53, 70, 57, ...) when the file cannot be read.
bool LooksLikeUTF8(const std::filesystem::path& source);

} // namespace modToUTF8
