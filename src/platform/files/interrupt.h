#pragma once

// Interruptions of a console program: the one temporary file that an
// interruption must not leave behind, and the handlers that remove it.

#include <filesystem>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform {

// Remembers `path` as the temporary file to remove when the program is
// interrupted, in place of any earlier one. A path too long for the
// handler's buffer is not remembered. Throws nothing.
void SetPendingTemp(const std::filesystem::path& path) noexcept;

// Forgets the temporary file: it is gone.
void ClearPendingTemp() noexcept;

// Forgets the temporary file: it has become the target, which is done.
void PendingTempBecameTarget() noexcept;

// For both programs, called early by the thread that writes the files: the
// signals that would end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, the real-time
// ones and the like) remove the pending temporary file, write
// `message(cause)` to standard error and end the process with status
// 128 + the signal's number; `cause` names the signal in German words that
// follow "durch" ("das Signal SIGINT"). A signal that another thread gets is passed on
// to this one. SIGPIPE and SIGXFSZ are ignored, so that a write into a
// closed pipe or past the file size limit fails with EPIPE or EFBIG and is
// reported like any failed write. The messages are formed here, once, since
// a handler may not allocate.
//
// On Windows the console's events do the same: Ctrl+C (128 + SIGINT),
// Ctrl+Break (128 + SIGBREAK), closing the console, logging off and
// shutting down (128 + SIGTERM), `cause` then naming the event in German
// ("Strg+C", "das Schließen der Konsole"...), the message written as
// every console message is. The system removes the pending temporary file
// itself as the process ends (see files_os.h). Once a new target has taken
// its name the program runs on: that file is done, and an event ends the
// program only at its next file step, or lets it end as it would.
void EndOnInterrupt(std::string (*message)(std::string_view cause));

// While one lives, the signals of EndOnInterrupt wait on this thread: a file
// is created or renamed and remembered or forgotten in one step; a thread
// started meanwhile holds them for good. On Windows the console's events
// wait in the same way while the thread that called EndOnInterrupt holds
// one; other threads' holds do nothing there.
class HoldInterrupts {
public:
    HoldInterrupts() noexcept;
    ~HoldInterrupts();
    HoldInterrupts(const HoldInterrupts&) = delete;
    HoldInterrupts& operator=(const HoldInterrupts&) = delete;

private:
    bool held_ = false;
#ifndef _WIN32
    sigset_t old_{};
#endif
};

} // namespace platform
