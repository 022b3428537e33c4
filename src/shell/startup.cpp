#include "shell/startup.h"

#include "platform/files/interrupt.h"
#include "shell/programicon.h"
#include "shell/version.h"

#include <QApplication>

#include <string>
#include <string_view>

namespace shell {

namespace {

std::string EndedText(std::string_view cause)
{
    return "Zeichenfluss: Das Programm wurde durch " + std::string(cause) +
           " beendet. Es bleibt keine unvollständige Zieldatei zurück.\n";
}

} // namespace

void EndOnSignals()
{
    platform::EndOnInterrupt(EndedText);
}

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Zeichenfluss"));
    QApplication::setApplicationVersion(QStringLiteral(ZF_VERSION));
    // Matches the installed desktop entry, so that desktops pair the windows with it.
    QGuiApplication::setDesktopFileName(QStringLiteral("zeichenfluss"));
    // Windows without an icon of their own take this one.
    QApplication::setWindowIcon(ProgramIcon());
}

} // namespace shell
