#include "platform/files/devicenames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

namespace {

// The last part of `path` as it is written; for "C:name" on Windows the
// name after the drive.
std::filesystem::path::string_type LastPart(const std::filesystem::path& path)
{
    return path.filename().native();
}

} // namespace

bool IsDeviceName(const std::filesystem::path& path)
{
    const auto name = LastPart(path);
    // The name before its first dot, without the blanks that Windows drops.
    auto stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    if (stem.size() != 3 && stem.size() != 4)
        return false;
    std::string upper;
    for (const auto c : stem) {
        if (static_cast<std::uint32_t>(c) >= 0x80) // a negative char too
            return false;
        const char ascii = static_cast<char>(c);
        upper += ascii >= 'a' && ascii <= 'z' ? static_cast<char>(ascii - 'a' + 'A') : ascii;
    }
    constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (upper.size() == 3)
        return std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end();
    return (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

bool IsStreamName(const std::filesystem::path& path)
{
    return LastPart(path).find(':') != std::filesystem::path::string_type::npos;
}

} // namespace platform
