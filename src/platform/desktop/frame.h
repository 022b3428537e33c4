#pragma once

// Window frames that Qt's flags alone do not give on every desktop.

class QWidget;

namespace platform {

// Gives the top-level `window` a fixed dialog frame: a title bar with a
// close button and neither a minimise nor a maximise button, and no task
// bar entry. Call before the window is first shown; the size is fixed
// separately (FixClientSizeTwips). Desktops decide how far they follow the
// hints; a window that one minimises all the same comes back at once in
// its normal state. To the window manager it is a normal window, not a
// dialog, so that other windows can come in front of it. Throws nothing.
void SetFixedDialogFrame(QWidget* window);

// Whether SetFixedDialogFrame asked for `window` to be kept off the task
// bar. Throws nothing.
bool IsKeptOffTaskbar(const QWidget* window);

} // namespace platform
