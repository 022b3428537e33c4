#pragma once

// The program's icon, shared by every window and the desktop.

#include <QIcon>

namespace shell {

// The program icon, 16 x 16 pixels, also drawn at 24 and 32 for scaled
// screens.
QIcon ProgramIcon();

} // namespace shell
