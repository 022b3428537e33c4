/*
 * Catches exceptions at the point where Qt delivers an event, shows them in a message box and asks
 * the event loop to end with exit code 1. ReportUnhandledError rethrows the stored exception to
 * sort it by type, then builds the text from its number and message.
 */
#include "platform/desktop/application.h"

#include "platform/files/error.h"
#include "platform/windowing/msgbox.h"

#include <QCoreApplication>
#include <QString>

#include <new>
#include <stdexcept>

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportUnhandledError(std::current_exception());
        // Leaves every running event loop, nested ones included.
        QCoreApplication::exit(1);
        // Tells Qt the event was dealt with; the receiver may have stopped halfway through it.
        return true;
    }
}

void ReportUnhandledError(const std::exception_ptr& error)
{
    int number = 0;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        number = failure.Number();
        text = QString::fromUtf8(failure.what());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc must be caught before std::exception, its base, or it would lose its
        // number.
        number = errOutOfMemory;
        text = QString::fromStdString(ErrorText(errOutOfMemory));
    } catch (const std::exception& failure) {
        text = QString::fromUtf8(failure.what());
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler");
    }
    // The text is filled in last, so that a "%1" inside an error's own message is not taken for a
    // placeholder.
    const QString message = number != 0
                                ? QStringLiteral("Laufzeitfehler '%1':\n\n%2").arg(number).arg(text)
                                : QStringLiteral("Laufzeitfehler:\n\n%1").arg(text);
    try {
        MsgBox(message, StyleCritical);
    } catch (...) {
        // A box that cannot be shown leaves only the end of the program.
    }
}

} // namespace platform
