#include "shell/programicon.h"

#include "shell/controls.h"

namespace shell {

QIcon ProgramIcon()
{
    LoadPictures();
    // Also drawn at 24 and 32 px, for screens scaled by 1.5 and 2.
    QIcon icon(QStringLiteral(":/zeichenfluss/icon.png"));
    icon.addFile(QStringLiteral(":/zeichenfluss/icon-1.5x.png"));
    icon.addFile(QStringLiteral(":/zeichenfluss/icon-2x.png"));
    return icon;
}

} // namespace shell
