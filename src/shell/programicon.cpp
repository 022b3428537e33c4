/*
 * Builds the icon from a Qt resource after loading the pictures.
 */
#include "shell/programicon.h"

#include "shell/controls.h"

namespace shell {

QIcon ProgramIcon()
{
    LoadPictures();
    return QIcon(QStringLiteral(":/zeichenfluss/icon.png"));
}

} // namespace shell
