// The fixed dialog frame on Windows: Windows' own dialog frame, and a
// hidden owner that keeps it off the task bar.

#include "platform/desktop/frame_os.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform::os {

Qt::WindowType FrameWindowType()
{
    return Qt::Dialog;
}

// Windows gives every top-level window without an owner a task bar button;
// an owned one gets none. The owner is one hidden window for the program.
void KeepOffTaskbar(QWidget* window)
{
    // Only the system's own platform has a task bar; "offscreen" has none.
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return;
    static QWindow* owner = [] {
        auto* hidden = new QWindow;
        hidden->create();
        return hidden;
    }();
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner);
}

} // namespace platform::os
