#pragma once

// The probes that tell whether a display answers on desktops with X11 or
// Wayland, each in a file of its own: display_x11.cpp, display_wayland.cpp.

#include "platform/desktop/display.h"

#include <string>

namespace platform::os {

// True when the X server that `display` (DISPLAY) names accepts a
// connection; a set DISPLAY may name a server that is gone.
bool XDisplayAnswers(const std::string& display);

// True when the Wayland compositor of `settings` answers on its socket (by
// default "wayland-0" in the runtime folder) within a few seconds, or has
// handed down a connection.
bool WaylandAnswers(const DisplaySettings& settings);

} // namespace platform::os
