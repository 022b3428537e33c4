#pragma once

// Which display the program opens its windows on, the part that differs
// between systems: display_unix.cpp for the desktops of X11 and Wayland,
// display_native.cpp where the system's own platform always opens them
// (Windows, macOS). CMake picks the one.

#include "platform/desktop/display.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

// kPlatforms from its first entry on that DisplayReachable accepts; none
// where no entry does. Shared (display.cpp).
std::optional<std::string>
ReachablePlatforms(const DisplaySettings& settings,
                   const std::function<bool(std::string_view)>& hasPlugin);

} // namespace platform::os
