// Whether an X server answers, asked through libxcb.

#include "platform/desktop/display_probes.h"

#include <xcb/xcb.h>

namespace platform::os {

bool XDisplayAnswers(const std::string& display)
{
    if (display.empty())
        return false;
    // A set DISPLAY may name a server that is gone.
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

} // namespace platform::os
