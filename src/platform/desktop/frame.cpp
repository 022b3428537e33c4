#include "platform/desktop/frame.h"

#include "platform/desktop/frame_os.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

const char* const kOffTaskbar = "zfOffTaskbar";

// Gives a minimised window back its normal state, once control is back in
// the event loop: the platform is done with the minimising by then.
void Restore(QWidget* window)
{
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (!window->isMinimized())
                return;
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->activateWindow();
        },
        Qt::QueuedConnection);
}

// The task bar hint runs right before a window is mapped: the Show event
// comes before Qt shows the native window. A window manager that minimises
// the window anyway (some draw a minimise button whatever the hints say)
// would leave it where the user cannot find it: it has no task bar button.
class FrameKeeper : public QObject {
public:
    explicit FrameKeeper(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) {
            os::KeepOffTaskbar(window);
        } else if (event->type() == QEvent::WindowStateChange && window->isMinimized()) {
            Restore(window);
        }
        return false;
    }
};

} // namespace

void SetFixedDialogFrame(QWidget* window)
{
    if (window == nullptr)
        return;
    window->setWindowFlags(os::FrameWindowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setProperty(kOffTaskbar, true);
    new FrameKeeper(window);
}

bool IsKeptOffTaskbar(const QWidget* window)
{
    return window != nullptr && window->property(kOffTaskbar).toBool();
}

} // namespace platform
