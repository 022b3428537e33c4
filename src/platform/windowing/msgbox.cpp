#include "platform/windowing/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace platform {

namespace {

// A static inside the function is built on first use, so it is ready even for calls made while
// other statics are being set up.
MsgBoxAnswerer& Answerer()
{
    static MsgBoxAnswerer answerer;
    return answerer;
}

struct ButtonKind {
    QMessageBox::StandardButton standard;
    const char* text;
};

ButtonKind KindOf(int answer)
{
    switch (answer) {
    case AnswerCancel:
        return {QMessageBox::Cancel, "Abbrechen"};
    case AnswerAbort:
        // Same caption as Cancel, so ShowBox tells a pressed button by its pointer and not by its
        // text.
        return {QMessageBox::Abort, "Abbrechen"};
    case AnswerRetry:
        return {QMessageBox::Retry, "Wiederholen"};
    case AnswerIgnore:
        return {QMessageBox::Ignore, "Ignorieren"};
    case AnswerYes:
        return {QMessageBox::Yes, "Ja"};
    case AnswerNo:
        return {QMessageBox::No, "Nein"};
    default:
        return {QMessageBox::Ok, "OK"};
    }
}

QMessageBox::Icon IconOf(int style)
{
    switch (style & StyleIconMask) {
    case StyleCritical:
        return QMessageBox::Critical;
    case StyleQuestion:
        return QMessageBox::Question;
    case StyleExclamation:
        return QMessageBox::Warning;
    case StyleInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// QMessageBox picks an escape button of its own (No, Abort) when it is
// given none; a box without an answer for Esc must not be closed by Esc or
// a close request at all. And a box that a window manager minimises (some
// draw a minimise button on every window) comes back at once: hidden, it
// would leave the program blocked with no window to find.
class BoxKeeper : public QObject {
public:
    BoxKeeper(QMessageBox* box, bool closable) : QObject(box), closable_(closable)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange && box->isMinimized()) {
            // Once control is back in the event loop: the platform is done
            // with the minimising by then.
            QMetaObject::invokeMethod(
                box,
                [box] {
                    if (!box->isMinimized())
                        return;
                    box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
                    box->show();
                    box->raise();
                    box->activateWindow();
                },
                Qt::QueuedConnection);
            return false;
        }
        if (closable_)
            return false;
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel);
    }

private:
    bool closable_;
};

// The window the box belongs to: the one whose handler raises it, which is
// the active window (or a box of its own); else the window with the focus.
QWidget* OwnerWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* focused = QApplication::focusWidget())
        return focused->window();
    return nullptr;
}

int ShowBox(const QString& text, int style, const QString& title)
{
    // Owned, so that the window manager keeps it above its window: else
    // activating that window (by its task bar button) would hide the box
    // behind it, and the blocked window would look frozen. On the heap, as
    // the owner deletes its children.
    const QPointer<QMessageBox> box = new QMessageBox(OwnerWindow());
    const int escape = MsgBoxEscapeAnswer(style);
    // A close button only where Esc gives Cancel or the only OK: a question
    // offers the window manager no close function (Windows greys its close
    // button out), though a close request sent anyway gives its Esc answer.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint;
    if (escape == AnswerCancel || escape == AnswerOK)
        flags |= Qt::WindowCloseButtonHint;
    // In this order: QMessageBox's modality resets the flags.
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlags(flags);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIcon(IconOf(style));

    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int answer : MsgBoxButtons(style)) {
        const ButtonKind kind = KindOf(answer);
        QPushButton* button = box->addButton(kind.standard);
        button->setText(QString::fromUtf8(kind.text));
        buttons.emplace_back(button, answer);
    }
    const auto buttonFor = [&buttons](int answer) -> QPushButton* {
        for (const auto& [button, buttonAnswer] : buttons) {
            if (buttonAnswer == answer)
                return static_cast<QPushButton*>(button);
        }
        return nullptr;
    };
    box->setDefaultButton(buttonFor(MsgBoxDefaultAnswer(style)));
    if (escape != 0)
        box->setEscapeButton(buttonFor(escape));
    new BoxKeeper(box, escape != 0);

    box->exec();
    int result = 0;
    if (box) {
        for (const auto& [button, answer] : buttons) {
            if (box->clickedButton() == button)
                result = answer;
        }
        delete box.data();
    }
    // Closed by other means (the program ending, say): as if escaped.
    if (result == 0)
        result = escape != 0 ? escape : MsgBoxDefaultAnswer(style);
    return result;
}

} // namespace

std::vector<int> MsgBoxButtons(int style)
{
    switch (style & StyleButtonsMask) {
    case StyleOKCancel:
        return {AnswerOK, AnswerCancel};
    case StyleAbortRetryIgnore:
        return {AnswerAbort, AnswerRetry, AnswerIgnore};
    case StyleYesNoCancel:
        return {AnswerYes, AnswerNo, AnswerCancel};
    case StyleYesNo:
        return {AnswerYes, AnswerNo};
    case StyleRetryCancel:
        return {AnswerRetry, AnswerCancel};
    default:
        return {AnswerOK};
    }
}

int MsgBoxDefaultAnswer(int style)
{
    const std::vector<int> buttons = MsgBoxButtons(style);
    // The default group counts in steps of 256, so the shift gives a list index: 260 (StyleYesNo
    // and StyleDefaultButton2) gives 1 and AnswerNo, while 772 gives 3, past the two buttons, and
    // falls back to AnswerYes.
    const auto index = static_cast<std::size_t>((style & StyleDefaultMask) >> 8);
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MsgBoxEscapeAnswer(int style)
{
    const std::vector<int> buttons = MsgBoxButtons(style);
    for (int answer : buttons) {
        if (answer == AnswerCancel)
            return AnswerCancel;
    }
    if (buttons.size() == 2 && buttons.back() == AnswerNo)
        return AnswerNo;
    return buttons.size() == 1 && buttons.front() == AnswerOK ? AnswerOK : 0;
}

int MsgBox(const QString& text, int style, const QString& title)
{
    const QString shownTitle = title.isEmpty() ? kApplicationTitle : title;
    // A copy: the answerer may replace itself while it runs.
    if (const MsgBoxAnswerer answerer = Answerer())
        return answerer(text, style, shownTitle);
    return ShowBox(text, style, shownTitle);
}

MsgBoxAnswerer SetMsgBoxAnswerer(MsgBoxAnswerer answerer)
{
    return std::exchange(Answerer(), std::move(answerer));
}

QString PathText(const std::filesystem::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QString::fromUtf8(path.native().data(), static_cast<qsizetype>(path.native().size()));
#endif
}

} // namespace platform
