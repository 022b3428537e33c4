#pragma once

// The program's Qt application: an error that escapes a window's handler is
// reported in a message box and ends the program, instead of unwinding
// through Qt's event loop.

#include <QApplication>

#include <exception>

namespace platform {

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the message box for an error that no handler caught: "Laufzeitfehler"
// with the error's number where it has one, and its text, stop icon, the
// program's title. Throws nothing.
void ReportUnhandledError(const std::exception_ptr& error);

} // namespace platform
