// The system's colours on Windows, as it gives them.

#include "platform/windowing/syscolors.h"

#include <windows.h>

namespace platform {

QColor SystemColor(int index)
{
    const DWORD rgb = GetSysColor(index);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

} // namespace platform
