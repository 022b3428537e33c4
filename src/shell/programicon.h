#pragma once

// The program's icon, shared by every window and the desktop.

#include <QIcon>

namespace shell {

// The program icon, 16 x 16 pixels.
QIcon ProgramIcon();

} // namespace shell
