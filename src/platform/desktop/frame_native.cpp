// The fixed dialog frame where the system's own platform needs no help
// with it (macOS): a normal window, its task bar left to the system.

#include "platform/desktop/frame_os.h"

namespace platform::os {

Qt::WindowType FrameWindowType()
{
    return Qt::Window;
}

void KeepOffTaskbar(QWidget*) {}

} // namespace platform::os
