#pragma once

// Which display the program opens its windows on, and whether it can open
// them at all, settled before the Qt application exists: Qt itself aborts
// with an English message when it finds no display.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The platform list Qt is asked for where the user has chosen none: X11
// first, which a Wayland session serves through XWayland, so that centring,
// fixed frames and task bar hints hold alike on every desktop; native
// Wayland only where there is no X display.
inline constexpr std::string_view kPlatforms = "xcb;wayland";

// What the check looks at, as the environment gives it.
struct DisplaySettings {
    std::string platforms;      // QT_QPA_PLATFORM: names, ';' between, ":options" after each
    std::string x11Display;     // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY: a socket's name, or its full path
    std::string waylandSocket;  // WAYLAND_SOCKET: a connection handed down
    std::string runtimeDir;     // XDG_RUNTIME_DIR, where a socket's name is looked up
};

// The settings of this process's environment.
DisplaySettings DisplaySettingsOfEnvironment();

// Whether Qt has a platform plugin of that name (letter case aside), in
// its plugin folder or one named by QT_PLUGIN_PATH or
// QT_QPA_PLATFORM_PLUGIN_PATH. Reads the plugins' descriptions and loads
// none. Throws nothing.
bool HasPlatformPlugin(std::string_view name);

// True when Qt will find a platform in `settings.platforms` (kPlatforms
// where empty) that can open windows, as Qt tries them in turn: xcb with a
// plugin and an X display that accepts a connection; a wayland platform
// with a plugin and a compositor that answers on its socket (by default
// "wayland-0", as Wayland's own library takes it) within a few seconds;
// any other platform (offscreen, vnc, ...) where it has a plugin.
// `hasPlugin` tells which plugins there are. Always true on Windows and
// macOS. Throws nothing.
bool DisplayReachable(const DisplaySettings& settings,
                      const std::function<bool(std::string_view)>& hasPlugin);

// The same for this process's environment and Qt's plugins.
bool DisplayReachable();

// Where the user has set no QT_QPA_PLATFORM, sets it to kPlatforms from
// its first entry on that DisplayReachable accepts for this process's
// environment and Qt's plugins ("wayland" alone where no X display answers,
// so that Qt does not try X first and warn of it), to kPlatforms whole where
// none does. Returns whether DisplayReachable holds for the list Qt is then
// asked for, each platform tried once. On Windows and macOS it sets nothing
// and returns true. Call before the application object exists. Throws
// nothing.
bool ChoosePlatform();

// The one German line that says there is no display.
std::string NoDisplayMessage();

// The one German line for a start that ChoosePlatform refused: where the
// user has set QT_QPA_PLATFORM, it names that setting with its value, as
// unknown where `hasPlugin` knows none of its platforms, else as a setting
// under which no display answers; otherwise NoDisplayMessage(). Control
// characters of the value show as '?'. Throws nothing.
std::string NoDisplayMessage(const DisplaySettings& settings,
                             const std::function<bool(std::string_view)>& hasPlugin);

} // namespace platform
