// Interruptions on POSIX: signal handlers that remove the pending temporary
// file, say why the program ends and end it.

#include "platform/files/interrupt.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

using Char = std::filesystem::path::value_type;

// Plain static buffers: a signal handler may read them, never allocate.
constexpr std::size_t kPathRoom = 4096;
Char g_temp[kPathRoom + 1];
volatile std::sig_atomic_t g_haveTemp = 0;

struct Message {
    int signal = 0;
    char text[512] = {};
    std::size_t size = 0;
};

struct Ending {
    int signal;
    const char* name;
};

// The signals that end the program, with the names its messages give them:
// every signal whose default would end the program without a word, but
// for SIGPIPE and SIGXFSZ (a failed write is reported like any other) and
// for the faults of the program's own code.
constexpr Ending kNamed[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
    {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"},     {SIGXCPU, "SIGXCPU"},
#ifdef SIGPOLL
    {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};
// Real-time signals end a program too; named SIGRTMIN+n.
#ifdef SIGRTMIN
constexpr int kRealTime = 32;
#else
constexpr int kRealTime = 0;
#endif

std::array<Message, std::size(kNamed) + kRealTime> g_messages;

// The thread that set the handlers: the one that creates and removes the
// temporary files and holds the signals meanwhile. Others pass a signal on.
pthread_t g_main;

extern "C" void OnInterrupt(int sig)
{
    // A signal that a thread of a library got (one that does not hold it)
    // waits for the main thread, so that it comes between two file steps.
    if (!pthread_equal(pthread_self(), g_main)) {
        pthread_kill(g_main, sig);
        return;
    }
    if (g_haveTemp)
        ::unlink(g_temp);
    for (const Message& m : g_messages) {
        if (m.signal != sig)
            continue;
        [[maybe_unused]] const ssize_t put = ::write(2, m.text, m.size);
    }
    _exit(128 + sig);
}

// Calls `each(signal, name)` for every signal that ends the program; the
// names of real-time signals only when `named`.
template <class Each> void ForEachEnding(bool named, Each each)
{
    for (const Ending& e : kNamed)
        each(e.signal, e.name);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig - SIGRTMIN < kRealTime; ++sig) {
        char name[24] = {};
        if (named)
            std::snprintf(name, sizeof name, "SIGRTMIN+%d", sig - SIGRTMIN);
        each(sig, static_cast<const char*>(name));
    }
#else
    (void)named;
#endif
}

const sigset_t& EndingSignals()
{
    static const sigset_t set = [] {
        sigset_t s;
        sigemptyset(&s);
        ForEachEnding(false, [&](int sig, const char*) { sigaddset(&s, sig); });
        return s;
    }();
    return set;
}

} // namespace

void SetPendingTemp(const std::filesystem::path& path) noexcept
{
    g_haveTemp = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const auto& native = path.native();
    if (native.size() > kPathRoom)
        return;
    std::copy(native.begin(), native.end(), g_temp);
    g_temp[native.size()] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_haveTemp = 1;
}

void ClearPendingTemp() noexcept
{
    g_haveTemp = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void PendingTempBecameTarget() noexcept
{
    ClearPendingTemp();
}

void EndOnInterrupt(std::string (*message)(std::string_view cause))
{
    std::size_t i = 0;
    ForEachEnding(true, [&](int sig, const char* name) {
        const std::string text = message("das Signal " + std::string(name));
        Message& m = g_messages[i++];
        m.size = std::min(text.size(), sizeof m.text);
        std::memcpy(m.text, text.data(), m.size);
        m.signal = sig;
    });
    g_main = pthread_self();
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sa.sa_mask = EndingSignals(); // one handler at a time
    sa.sa_flags = SA_RESTART;     // for the threads that pass a signal on
    ForEachEnding(false, [&](int sig, const char*) { sigaction(sig, &sa, nullptr); });
    // A write past the size limit or into a closed pipe fails with EFBIG or
    // EPIPE and is reported, instead of ending the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

HoldInterrupts::HoldInterrupts() noexcept
{
    held_ = pthread_sigmask(SIG_BLOCK, &EndingSignals(), &old_) == 0;
}

HoldInterrupts::~HoldInterrupts()
{
    if (held_)
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace platform
