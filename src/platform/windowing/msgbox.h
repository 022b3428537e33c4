#pragma once

// Application-modal message boxes with numeric styles and German buttons,
// whatever the system language.

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

namespace platform {

// The title of a box that is given none.
inline const QString kApplicationTitle = QStringLiteral("Zeichenfluss");

// The number of the button pressed.
enum MsgBoxAnswer : int {
    AnswerOK = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7,
};

// A style is the sum of one value from each group: buttons (style & 7),
// icon (style & 0x70) and default button (style & 0x300).
enum MsgBoxStyle : int {
    StyleOKOnly = 0,
    StyleOKCancel = 1,
    StyleAbortRetryIgnore = 2,
    StyleYesNoCancel = 3,
    StyleYesNo = 4,
    StyleRetryCancel = 5,
    StyleButtonsMask = 0x7,

    StyleNoIcon = 0,
    StyleCritical = 16, // the stop icon
    StyleQuestion = 32,
    StyleExclamation = 48,
    StyleInformation = 64,
    StyleIconMask = 0x70,

    StyleDefaultButton1 = 0,
    StyleDefaultButton2 = 256,
    StyleDefaultButton3 = 512,
    StyleDefaultButton4 = 768,
    StyleDefaultMask = 0x300,
};

// Shows `text` in an application-modal box of `style` titled `title`, or
// kApplicationTitle when `title` is empty, and waits for an answer. The box
// is owned by the active window, so that it stays above it, and comes back
// when minimised. Returns the MsgBoxAnswer of the button pressed; Enter
// gives MsgBoxDefaultAnswer, Esc and a close request MsgBoxEscapeAnswer.
// Where that is Cancel or OK the box has a close button; elsewhere it
// offers the window manager no close function, and where it is 0 neither
// Esc nor a close request does anything. The text is shown as plain text. With an answerer
// installed (below) no box is shown and the answerer's value is returned. Throws what the answerer
// throws.
int MsgBox(const QString& text, int style = StyleOKOnly, const QString& title = {});

// The answers of the buttons of `style`, in the order they are numbered
// for the default button (the first is StyleDefaultButton1). Unknown
// button groups give OK alone. Throws nothing.
std::vector<int> MsgBoxButtons(int style);

// The answer of the default button of `style`; the first button where the
// style names a default button it does not have.
int MsgBoxDefaultAnswer(int style);

// What Esc and a close request give: Cancel where the box has it, No for a
// Yes/No question (the answer that changes nothing), OK where OK is its
// only button, otherwise 0 (the box can only be answered by a button).
int MsgBoxEscapeAnswer(int style);

// Test seam: while installed, MsgBox hands text, style and the title the box
// would show to `answerer` and returns its value instead of showing a box.
// An empty function restores the real box. Returns the answerer installed
// before. See MsgBoxRecorder for a ready-made one.
using MsgBoxAnswerer = std::function<int(const QString& text, int style, const QString& title)>;
MsgBoxAnswerer SetMsgBoxAnswerer(MsgBoxAnswerer answerer);

// `path` as text for messages, without loss on any platform; bytes that are
// no valid text become replacement characters. Throws nothing.
QString PathText(const std::filesystem::path& path);

} // namespace platform
