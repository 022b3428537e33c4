#include "shell/startup.h"

#include "platform/files/interrupt.h"
#include "shell/programicon.h"
#include "shell/version.h"

#include <QApplication>

#include <string>
#include <string_view>

namespace shell {

namespace {

std::string EndedText(std::string_view signalName)
{
#ifdef _WIN32
    const std::string by = "durch "; // a console event, named in words
#else
    const std::string by = "durch das Signal ";
#endif
    return "Zeichenfluss: Das Programm wurde " + by + std::string(signalName) +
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
    QApplication::setWindowIcon(ProgramIcon());
}

} // namespace shell
