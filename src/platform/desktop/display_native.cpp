// Which display the program opens its windows on where the system's own
// platform always opens them (Windows, macOS): there is nothing to choose.

#include "platform/desktop/display_os.h"

namespace platform {

DisplaySettings DisplaySettingsOfEnvironment()
{
    return {};
}

bool HasPlatformPlugin(std::string_view)
{
    return true;
}

bool DisplayReachable(const DisplaySettings&, const std::function<bool(std::string_view)>&)
{
    return true;
}

bool ChoosePlatform()
{
    return DisplayReachable();
}

} // namespace platform
