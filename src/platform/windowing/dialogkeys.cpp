/*
 * Turns Enter and Esc into clicks on a window's command buttons. Each window gets at most one
 * filter object, found again among its direct children, which holds the two buttons and sees the
 * application's key presses. The setters create that object on first use, while the getters only
 * look it up and give nullptr without one.
 */
#include "platform/windowing/dialogkeys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace platform {

namespace {

// Watches key presses application-wide, so that a control which takes
// Enter or Esc for itself (a list, an edit) cannot swallow them before the
// window sees them. A child of its window, so it goes with the window.
class DialogKeys : public QObject {
    Q_OBJECT

public:
    explicit DialogKeys(QWidget* window) : QObject(window), window_(window)
    {
        qApp->installEventFilter(this);
    }

    // Becomes null by itself when the button is deleted, so no dangling button is clicked.
    QPointer<QPushButton> defaultButton;
    QPointer<QPushButton> cancelButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Only a top-level window can match here, since window() gives the topmost widget.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != window_)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, so that one is ignored; Shift+Enter passes through
        // untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;

        QPushButton* target = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Key events go to the focus widget first.
            auto* focused = qobject_cast<QPushButton*>(watched);
            // With the focus on Cancel and OK as default, Enter clicks Cancel.
            target = focused != nullptr && focused->hasFocus() ? focused : defaultButton.data();
        } else if (key->key() == Qt::Key_Escape) {
            target = cancelButton;
        }
        // Returning false lets the key go on to the widget.
        if (target == nullptr || !target->isEnabled() || !target->isVisibleTo(window_))
            return false;
        // The click's handler may close the window, so no member is used afterwards.
        target->click();
        return true;
    }

private:
    QWidget* window_;
};

DialogKeys* FindKeys(const QWidget* window)
{
    return window == nullptr
               ? nullptr
               : window->findChild<DialogKeys*>(QString(), Qt::FindDirectChildrenOnly);
}

DialogKeys* Keys(QWidget* window)
{
    DialogKeys* keys = FindKeys(window);
    return keys != nullptr ? keys : new DialogKeys(window);
}

} // namespace

void SetUpDialogKeys(QWidget* window)
{
    if (window != nullptr)
        Keys(window);
}

void SetDefaultButton(QWidget* window, QPushButton* button)
{
    if (window == nullptr)
        return;
    DialogKeys* keys = Keys(window);
    // The old button loses its default mark before its pointer is replaced.
    if (keys->defaultButton != nullptr)
        keys->defaultButton->setDefault(false);
    keys->defaultButton = button;
    if (button != nullptr)
        button->setDefault(true);
}

void SetCancelButton(QWidget* window, QPushButton* button)
{
    if (window == nullptr)
        return;
    Keys(window)->cancelButton = button;
}

QPushButton* DefaultButton(const QWidget* window)
{
    const DialogKeys* keys = FindKeys(window);
    return keys != nullptr ? keys->defaultButton.data() : nullptr;
}

QPushButton* CancelButton(const QWidget* window)
{
    const DialogKeys* keys = FindKeys(window);
    return keys != nullptr ? keys->cancelButton.data() : nullptr;
}

} // namespace platform

#include "dialogkeys.moc"
