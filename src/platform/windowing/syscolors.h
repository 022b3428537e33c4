#pragma once

// The system's colours by their classic index, as layouts name them.

#include <QColor>

namespace platform {

enum SystemColorIndex : int {
    ColorInactiveBorder = 11,
    ColorHighlightText = 14,
};

// The colour the system uses for `index`. On Windows it is read from the
// system; elsewhere the Windows 10 default stands in for it. Black for an
// index not in SystemColorIndex. Throws nothing.
QColor SystemColor(int index);

} // namespace platform
