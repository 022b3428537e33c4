#pragma once

// Default and cancel buttons for plain windows: Enter presses the default
// button and Esc the cancel button wherever the focus is in the window,
// as dialogs do. One button may be both.

class QPushButton;
class QWidget;

namespace platform {

// Makes `button` the default button of `window`: Enter (main or keypad, no
// modifier) clicks it while the focus is anywhere in `window`, and the
// button is drawn as the default. nullptr removes the default button.
// Nothing is pressed while the button is disabled or hidden. Throws nothing.
void SetDefaultButton(QWidget* window, QPushButton* button);

// As SetDefaultButton, for Esc and the cancel button.
void SetCancelButton(QWidget* window, QPushButton* button);

// The buttons set above, or nullptr.
QPushButton* DefaultButton(const QWidget* window);
QPushButton* CancelButton(const QWidget* window);

} // namespace platform
