#pragma once

// What the program is to the desktop before its first window opens.

#include <QIcon>

namespace shell {

// Names the application "Zeichenfluss", gives it its version and makes the
// program icon the icon of every window. Call once, after the application
// object exists. Throws nothing.
void SetUpApplication();

// The program icon, 16 x 16 pixels.
QIcon ProgramIcon();

} // namespace shell
