#pragma once

// The part of a fixed dialog frame that differs between systems:
// frame_unix.cpp for the desktops of X11 and Wayland, frame_win32.cpp for
// Windows, frame_native.cpp elsewhere. CMake picks the one.

#include <Qt>

class QWidget;

namespace platform::os {

// The kind of window the frame is made from.
Qt::WindowType FrameWindowType();

// Keeps the top-level `window` off the task bar; called on its Show event,
// right before the native window is mapped.
void KeepOffTaskbar(QWidget* window);

} // namespace platform::os
