#include "platform/desktop/display.h"

#include <cstdlib>

#ifdef ZF_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace platform {

#if !defined(_WIN32) && !defined(__APPLE__)
namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace
#endif

bool DisplayReachable()
{
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    if (IsSet("QT_QPA_PLATFORM") || IsSet("WAYLAND_DISPLAY"))
        return true;
    if (!IsSet("DISPLAY"))
        return false;
#ifdef ZF_HAVE_XCB
    // A set DISPLAY may name a server that is gone.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
#else
    return true;
#endif
#endif
}

std::string NoDisplayMessage()
{
    return "Zeichenfluss: Keine grafische Anzeige erreichbar, das Programm braucht eine "
           "Arbeitsoberfläche (DISPLAY oder WAYLAND_DISPLAY).";
}

} // namespace platform
