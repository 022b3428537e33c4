/*
 * Asks the user a question and returns the number of the answer. MsgBox fills in the title, then
 * hands over to the installed answerer or, without one, to ShowBox, which builds a QMessageBox and
 * waits in its event loop. The style number is taken apart by masks. MsgBoxButtons is the base for
 * both the default and the escape answer, so these can only name a button the box has, or 0 for no
 * escape.
 */
#include "platform/windowing/msgbox.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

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
// given none; a box without Cancel must not be closed by Esc or its close
// button at all.
class NoEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            // Close events start out accepted; swallowing one without ignoring it would still let
            // the box close.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return true;
        return false;
    }
};

int ShowBox(const QString& text, int style, const QString& title)
{
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(title);
    // Keeps Qt from reading markup in the text, a file name with angle brackets for instance.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(IconOf(style));

    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int answer : MsgBoxButtons(style)) {
        const ButtonKind kind = KindOf(answer);
        QPushButton* button = box.addButton(kind.standard);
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
    // MsgBoxDefaultAnswer picks from the same list the buttons were made from, so buttonFor finds
    // one here.
    box.setDefaultButton(buttonFor(MsgBoxDefaultAnswer(style)));

    NoEscape noEscape;
    if (const int escape = MsgBoxEscapeAnswer(style); escape != 0)
        box.setEscapeButton(buttonFor(escape));
    else
        box.installEventFilter(&noEscape);

    box.exec();
    // Esc and the close button also arrive here where the box has an escape button, since Qt
    // reports that button as clicked.
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button)
            return answer;
    }
    // Closed by other means (the program ending, say): as if escaped.
    const int escape = MsgBoxEscapeAnswer(style);
    return escape != 0 ? escape : MsgBoxDefaultAnswer(style);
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
    // Yes/No and Abort/Retry/Ignore boxes end here with 0, which makes ShowBox install NoEscape.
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
