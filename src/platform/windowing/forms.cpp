#include "platform/windowing/forms.h"

#include "platform/windowing/accessibility.h"
#include "platform/windowing/dialogkeys.h"
#include "platform/windowing/layout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct LoadedForm {
    std::type_index type;
    Form* form;
};

// Few windows, so a vector beats a map for clarity.
std::vector<LoadedForm>& Loaded()
{
    static std::vector<LoadedForm> loaded;
    return loaded;
}

void QuitWhenStillEmpty()
{
    // Queued, so that "unload the last window, load another" inside one
    // handler does not end the program, and so that a quit asked for before
    // the event loop runs is not lost.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (LoadedFormCount() == 0)
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

EndOfProgramHandler& EndHandler()
{
    static EndOfProgramHandler handler = QuitWhenStillEmpty;
    return handler;
}

// Removes `form` from the loaded list; runs the end handler when that
// empties it.
void RemoveLoaded(Form* form)
{
    auto& loaded = Loaded();
    const auto removed =
        std::erase_if(loaded, [form](const LoadedForm& entry) { return entry.form == form; });
    if (removed > 0 && loaded.empty()) {
        // A copy: the handler may install another one while it runs.
        const EndOfProgramHandler handler = EndHandler();
        handler();
    }
}

// Gives the focus to the window loaded most recently that is on screen:
// some window managers (xfwm4) leave the focus nowhere when the active
// window goes, and Esc or Enter would reach no window.
void ActivateLastLoaded()
{
    const auto& loaded = Loaded();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
        Form* form = it->form;
        if (form->isVisible() && !form->isMinimized()) {
            form->raise();
            form->activateWindow();
            return;
        }
    }
}

// Centred on the screen's work area; along a side where the frame is larger
// than the work area it starts at the work area's edge instead, so that the
// title bar and its close button stay reachable.
void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), window.frameGeometry().size());
    frame.moveCenter(area.center());
    if (frame.width() > area.width())
        frame.moveLeft(area.left());
    if (frame.height() > area.height())
        frame.moveTop(area.top());
    // move() places the frame's top left corner.
    if (frame.topLeft() != window.frameGeometry().topLeft())
        window.move(frame.topLeft());
}

} // namespace

namespace detail {

Form* FindLoaded(std::type_index type)
{
    for (const LoadedForm& entry : Loaded()) {
        if (entry.type == type)
            return entry.form;
    }
    return nullptr;
}

void AddLoaded(std::type_index type, Form* form)
{
    Loaded().push_back({type, form});
}

void RunLoadHandler(Form& form)
{
    try {
        form.Form_Load();
    } catch (...) {
        // A window whose Load failed is not loaded.
        form.Unload();
        throw;
    }
}

} // namespace detail

Form::Form() : QWidget(nullptr)
{
    // The program ends when no window is loaded, not when the last visible
    // one closes: a hidden loaded window keeps it running.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(DialogFont());
    SetUpDialogKeys(this);
    SetUpAccessibility();
}

Form::~Form()
{
    // Also covers a window deleted directly instead of unloaded.
    RemoveLoaded(this);
}

void Form::ShowModeless()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible()) {
        // Before the first show the frame is not known and taken to be the
        // client area; once shown, most platforms know it, so centre again.
        // On X11 it comes later still, when the window manager has framed
        // the window (see event()).
        CentreOnScreen(*this);
        show();
        CentreOnScreen(*this);
        centreWhenFramed_ = frameGeometry().size() == size();
    }
    raise();
    activateWindow();
}

void Form::Unload()
{
    if (unloading_)
        return;
    unloading_ = true;
    const bool wasActive = isActiveWindow();
    hide();
    // Not deleted here: Unload is often called from a handler of one of the
    // window's own controls, which is still on the stack.
    deleteLater();
    RemoveLoaded(this);
    if (wasActive)
        ActivateLastLoaded();
}

bool Form::event(QEvent* event)
{
    // Only moves and resizes: after some other events (a deferred delete)
    // the window is gone once the base class returns.
    const QEvent::Type type = event->type();
    if (type != QEvent::Move && type != QEvent::Resize)
        return QWidget::event(event);
    const bool handled = QWidget::event(event);
    if (centreWhenFramed_ && frameGeometry().size() != size()) {
        centreWhenFramed_ = false;
        CentreOnScreen(*this);
    }
    return handled;
}

void Form::closeEvent(QCloseEvent* event)
{
    event->accept();
    Unload();
}

int LoadedFormCount()
{
    return static_cast<int>(Loaded().size());
}

EndOfProgramHandler SetEndOfProgramHandler(EndOfProgramHandler handler)
{
    if (!handler)
        handler = QuitWhenStillEmpty;
    return std::exchange(EndHandler(), std::move(handler));
}

} // namespace platform
