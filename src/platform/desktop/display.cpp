/*
 * Narrows kPlatforms down to the part worth handing to Qt, and words the message for a start that
 * finds no display. Both walk a ';' separated list as a view that shrinks from the front, and both
 * leave the testing to others: the walk over kPlatforms to DisplayReachable, the message to
 * `hasPlugin`. Nothing is kept between calls.
 */
#include "platform/desktop/display.h"

#include "platform/desktop/display_os.h"

#include <algorithm>
#include <optional>

namespace platform {

bool DisplayReachable()
{
    return DisplayReachable(DisplaySettingsOfEnvironment(), HasPlatformPlugin);
}

namespace os {

std::optional<std::string>
ReachablePlatforms(const DisplaySettings& settings,
                   const std::function<bool(std::string_view)>& hasPlugin)
{
    std::string_view rest = kPlatforms;
    // With "xcb;wayland", the first pass tests "xcb" alone and returns the whole list if it
    // answers; else 3 + 1 characters go and "wayland" is tested. Entries after the accepted one
    // are returned untested.
    while (!rest.empty()) {
        DisplaySettings one = settings;
        one.platforms = std::string(rest.substr(0, rest.find(';')));
        if (DisplayReachable(one, hasPlugin))
            return std::string(rest);
        // The last entry has no ';' behind it, so the step is capped: removing more than is left
        // is undefined.
        rest.remove_prefix(std::min(rest.size(), one.platforms.size() + 1));
    }
    return std::nullopt;
}

} // namespace os

std::string NoDisplayMessage()
{
    return "Zeichenfluss: Keine grafische Anzeige erreichbar, das Programm braucht eine "
           "Arbeitsoberfläche (DISPLAY oder WAYLAND_DISPLAY).";
}

std::string NoDisplayMessage(const DisplaySettings& settings,
                             const std::function<bool(std::string_view)>& hasPlugin)
{
    if (settings.platforms.empty())
        return NoDisplayMessage();
    try {
        std::string value = settings.platforms;
        for (char& c : value) {
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
            // and be masked too.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        }
        // Any entry Qt has a plugin for: then it is the display that is missing.
        bool known = false;
        std::string_view rest = settings.platforms;
        while (!rest.empty() && !known) {
            const std::string_view entry = rest.substr(0, rest.find(';'));
            known = !entry.empty() && hasPlugin(entry.substr(0, entry.find(':')));
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        }
        const std::string setting = "QT_QPA_PLATFORM=" + value;
        if (!known)
            return "Zeichenfluss: Die Einstellung " + setting +
                   " nennt keine Plattform, die es hier gibt. Entfernen oder ändern Sie "
                   "die Einstellung.";
        return "Zeichenfluss: Mit der Einstellung " + setting +
               " ist keine grafische Anzeige erreichbar (DISPLAY oder WAYLAND_DISPLAY). "
               "Entfernen oder ändern Sie die Einstellung.";
    } catch (...) {
        return NoDisplayMessage();
    }
}

} // namespace platform
