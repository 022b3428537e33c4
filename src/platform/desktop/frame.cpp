#include "platform/desktop/frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#ifdef ZF_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define ZF_USE_XCB 1
#endif
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

const char* const kOffTaskbar = "zfOffTaskbar";

#ifdef ZF_USE_XCB
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Adds _NET_WM_STATE_SKIP_TASKBAR to the state of a window not yet mapped;
// Qt merges its own states into what it finds there when it maps the window.
void SkipTaskbarX11(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (xcb_atom_t atom : atoms) {
        if (atom == skip)
            return;
    }
    atoms.push_back(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection);
}
#endif

// Windows gives every top-level window without an owner a task bar button;
// an owned one gets none. The owner is one hidden window for the program.
void OwnByHiddenWindow(QWidget* window)
{
    static QWindow* owner = [] {
        auto* hidden = new QWindow;
        hidden->create();
        return hidden;
    }();
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner);
}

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
            const QString platform = QGuiApplication::platformName();
#ifdef ZF_USE_XCB
            if (platform == QLatin1String("xcb"))
                SkipTaskbarX11(window);
#endif
            if (platform == QLatin1String("windows"))
                OwnByHiddenWindow(window);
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
#ifdef _WIN32
    // Windows' own dialog frame; the hidden owner keeps it off the task bar.
    const Qt::WindowType type = Qt::Dialog;
#else
    // A normal window to the window manager: Qt marks a dialog without a
    // parent as transient for the whole program, and then xfwm4 and
    // metacity keep it above the main window, and mutter lists it in the
    // task bar.
    const Qt::WindowType type = Qt::Window;
#endif
    window->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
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
