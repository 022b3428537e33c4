/*
 * Looks up one colour by its system index: Windows is asked directly, elsewhere a small fixed
 * table answers, with black for indexes it lacks.
 */
#include "platform/windowing/syscolors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

QColor SystemColor(int index)
{
#ifdef _WIN32
    const DWORD rgb = GetSysColor(index);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
#else
    switch (index) {
    case ColorInactiveBorder:
        return QColor(244, 247, 252);
    case ColorHighlightText:
        return QColor(255, 255, 255);
    default:
        return QColor(0, 0, 0);
    }
#endif
}

} // namespace platform
