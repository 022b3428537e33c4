#pragma once

// A small Windows-1252 source (umlauts, an empty line, the euro sign, no
// line end at the end) and the target it converts to; and what holds after
// every conversion of it, whatever the rights: the target's bytes, the
// source as it was.

#ifndef _WIN32
#include "filemodes.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testfiles {

inline const std::string kSmallSource = "M\xFCller;K\xF6ln\r\n\r\n\x80 5";
inline const std::string kSmallTarget = "M\xC3\xBCller;K\xC3\xB6ln\r\n\xE2\x82\xAC 5\r\n";

// `target` holds kSmallTarget; `source` still holds kSmallSource, with the
// rights `sourceMode` it had.
inline void ExpectConvertedAndSourceKept(const std::filesystem::path& source,
                                         const std::filesystem::path& target, mode_t sourceMode)
{
    EXPECT_TRUE(ReadFile(target) == kSmallTarget) << ToHex(ReadFile(target));
    EXPECT_EQ(ReadFile(source), kSmallSource) << "the source changed";
    EXPECT_EQ(Octal(ModeOf(source)), Octal(sourceMode)) << "the source's rights changed";
}

} // namespace testfiles
#endif
