// Interruptions on Windows: the console's events (Ctrl+C, Ctrl+Break, the
// console closed, logging off, shutting down). The system runs the handler
// on a thread of its own while the program's thread goes on; the handler
// waits until that thread is between two file steps and ends the process
// from there, or lets a conversion whose target has its name be done.

#include "platform/files/interrupt.h"

#include "platform/console/console.h"
#include "platform/files/files_os.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>

#include <windows.h>

namespace platform {

namespace {

constexpr std::size_t kPathRoom = 32767; // the longest path Windows takes
wchar_t g_temp[kPathRoom + 1];
std::atomic<bool> g_haveTemp{false};
// A new target took its name since the last temporary file was made: the
// conversion is done and the program goes on to report it.
std::atomic<bool> g_committed{false};

// Held by the program's thread during each file step, and by the handler
// while it decides; taken and given in the same order by both.
CRITICAL_SECTION g_steps;
std::atomic<DWORD> g_mainThread{0};
int g_depth = 0; // the main thread's holds, one inside another

struct Ending {
    DWORD event;
    int signal;
    const char* name; // as the message names it
};

// Closing the console, logging off and shutting down end the program as
// SIGTERM does on other systems.
constexpr std::array<Ending, 5> kEvents{{
    {CTRL_C_EVENT, SIGINT, "Strg+C"},
    {CTRL_BREAK_EVENT, SIGBREAK, "Strg+Untbr"},
    {CTRL_CLOSE_EVENT, SIGTERM, "das Schließen der Konsole"},
    {CTRL_LOGOFF_EVENT, SIGTERM, "die Abmeldung"},
    {CTRL_SHUTDOWN_EVENT, SIGTERM, "das Herunterfahren"},
}};

std::array<std::string, kEvents.size()> g_messages;
// The index + 1 in kEvents of the event that ends the program; 0 while none.
std::atomic<std::size_t> g_ending{0};

// Removes the temporary file that has no target's name yet, says why the
// program ends and ends it at once, other threads in whatever they do.
// The file was opened for deleting by others too, so the removal takes
// effect as the process lets go of it; were it held elsewhere, the delete
// disposition it was made with removes it all the same.
[[noreturn]] void End(std::size_t index)
{
    if (g_haveTemp)
        DeleteFileW(g_temp);
    (void)PrintText(stderr, g_messages[index]);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(128 + kEvents[index].signal));
    for (;;)
        Sleep(INFINITE);
}

// Whether a pending event ends the program now, between two file steps.
bool EndsNow() noexcept
{
    return g_haveTemp || !g_committed;
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const auto it = std::find_if(kEvents.begin(), kEvents.end(),
                                 [event](const Ending& e) { return e.event == event; });
    if (it == kEvents.end())
        return FALSE;
    std::size_t none = 0;
    if (!g_ending.compare_exchange_strong(none, static_cast<std::size_t>(it - kEvents.begin()) + 1))
        return TRUE; // the first event decides
    EnterCriticalSection(&g_steps);
    if (EndsNow())
        End(g_ending - 1);
    // Done: the program's thread ends at its next file step or on its own;
    // the system would end it as soon as the handler returns from any but
    // Ctrl+C and Ctrl+Break.
    LeaveCriticalSection(&g_steps);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

bool OnMainThread() noexcept
{
    const DWORD main = g_mainThread.load();
    return main != 0 && main == GetCurrentThreadId();
}

} // namespace

void SetPendingTemp(const std::filesystem::path& path) noexcept
{
    g_haveTemp = false;
    // In the form the handler's removal takes at any length.
    std::filesystem::path named;
    try {
        named = os::SystemPath(path);
    } catch (...) {
        return; // the delete disposition removes it all the same
    }
    const auto& native = named.native();
    if (native.size() > kPathRoom)
        return;
    std::copy(native.begin(), native.end(), g_temp);
    g_temp[native.size()] = 0;
    g_committed = false;
    g_haveTemp = true;
}

void ClearPendingTemp() noexcept
{
    g_haveTemp = false;
}

void PendingTempBecameTarget() noexcept
{
    g_committed = g_haveTemp.exchange(false);
}

void EndOnInterrupt(std::string (*message)(std::string_view cause))
{
    for (std::size_t i = 0; i < kEvents.size(); ++i)
        g_messages[i] = message(kEvents[i].name);
    static const bool once = (InitializeCriticalSection(&g_steps), true);
    (void)once;
    g_mainThread = GetCurrentThreadId();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

HoldInterrupts::HoldInterrupts() noexcept
{
    if (!OnMainThread())
        return;
    EnterCriticalSection(&g_steps);
    ++g_depth;
    held_ = true;
}

HoldInterrupts::~HoldInterrupts()
{
    if (!held_)
        return;
    // An event that came during the step ends the program after it, unless
    // the step gave a new target its name.
    if (--g_depth == 0 && g_ending != 0 && EndsNow())
        End(g_ending - 1);
    LeaveCriticalSection(&g_steps);
}

} // namespace platform
