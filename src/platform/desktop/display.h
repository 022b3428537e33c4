#pragma once

// Whether the program can open windows at all, asked before the Qt
// application exists: Qt itself aborts with an English message when it
// finds no display.

#include <string>

namespace platform {

// True when a graphical display looks reachable: a Qt platform chosen
// explicitly (QT_QPA_PLATFORM), a Wayland display, or an X display that
// accepts a connection; always true on Windows and macOS. Throws nothing.
bool DisplayReachable();

// The one German line that says there is no display.
std::string NoDisplayMessage();

} // namespace platform
