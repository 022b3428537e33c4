#pragma once

// The keys of command buttons in plain windows, as in dialogs: Enter
// presses the command button that has the focus, as Space does; elsewhere
// in the window Enter presses the default button and Esc the cancel button,
// wherever the focus is. One button may be both.

class QPushButton;
class QWidget;

namespace platform {

// Enter (main or keypad, no modifier) on a focused, enabled command button
// of `window` presses it. Every Form has this. Throws nothing.
void SetUpDialogKeys(QWidget* window);

// Makes `button` the default button of `window`: Enter (main or keypad, no
// modifier) clicks it while the focus is anywhere in `window`, and the
// button is drawn as the default; a focused command button still takes
// Enter itself. nullptr removes the default button.
// Nothing is pressed while the button is disabled or hidden. Throws nothing.
void SetDefaultButton(QWidget* window, QPushButton* button);

// As SetDefaultButton, for Esc and the cancel button.
void SetCancelButton(QWidget* window, QPushButton* button);

// The buttons set above, or nullptr.
QPushButton* DefaultButton(const QWidget* window);
QPushButton* CancelButton(const QWidget* window);

} // namespace platform
