#include "shell/startup.h"

#include "shell/controls.h"
#include "shell/version.h"

#include <QApplication>

namespace shell {

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Zeichenfluss"));
    QApplication::setApplicationVersion(QStringLiteral(ZF_VERSION));
    // Matches the installed desktop entry, so that desktops pair the windows with it.
    QGuiApplication::setDesktopFileName(QStringLiteral("zeichenfluss"));
    QApplication::setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon()
{
    LoadPictures();
    return QIcon(QStringLiteral(":/zeichenfluss/icon.png"));
}

} // namespace shell
