#pragma once

// What the program is to the desktop and to the system before its first
// window opens.

namespace shell {

// Names the application "Zeichenfluss", gives it its version and makes the
// program icon the icon of every window. Call once, after the application
// object exists. Throws nothing.
void SetUpApplication();

// A signal that would end the program (SIGTERM or SIGHUP when the session
// ends, SIGINT, ...) ends it as it ends the command-line converter: the new
// target being written is dropped, an old target stays as it was, one
// German line goes to standard error, and the exit status is 128 + the
// signal's number. Call first, on the thread that converts.
void EndOnSignals();

} // namespace shell
