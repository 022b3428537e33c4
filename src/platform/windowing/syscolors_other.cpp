// The system's colours where the system has none of its own: the Windows
// 10 defaults stand in for them.

#include "platform/windowing/syscolors.h"

namespace platform {

QColor SystemColor(int index)
{
    switch (index) {
    case ColorInactiveBorder:
        return QColor(244, 247, 252);
    case ColorHighlightText:
        return QColor(255, 255, 255);
    default:
        return QColor(0, 0, 0);
    }
}

} // namespace platform
