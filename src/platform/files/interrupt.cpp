/*
 * Keeps one temporary path and a ready-made message per signal in static storage, from which the
 * handler deletes the file, writes the message and exits. EndOnInterrupt fills the messages before
 * it installs the handler, while SetPendingTemp and ClearPendingTemp publish and withdraw the path
 * through a flag. HoldInterrupts blocks the same signals on the calling thread on POSIX and does
 * nothing on Windows.
 */
#include "platform/files/interrupt.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32
constexpr std::array<std::pair<int, const char*>, 3> kSignals{
    {{SIGINT, "SIGINT"}, {SIGBREAK, "SIGBREAK"}, {SIGTERM, "SIGTERM"}}};
#else
constexpr std::array<std::pair<int, const char*>, 3> kSignals{
    {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}};
#endif
std::array<Message, kSignals.size()> g_messages;

extern "C" void OnInterrupt(int sig)
{
    if (g_haveTemp) {
#ifdef _WIN32
        _wunlink(g_temp);
#else
        ::unlink(g_temp);
#endif
    }
    for (const Message& m : g_messages) {
        if (m.signal != sig)
            continue;
#ifdef _WIN32
        [[maybe_unused]] const int put = _write(2, m.text, static_cast<unsigned>(m.size));
#else
        [[maybe_unused]] const ssize_t put = ::write(2, m.text, m.size);
#endif
    }
    // Skips exit handlers and stream flushing, which are not safe inside a signal handler. SIGINT
    // is 2, so it gives status 130.
    _exit(128 + sig);
}

} // namespace

void SetPendingTemp(const std::filesystem::path& path) noexcept
{
    // Lowered before the buffer changes, so that a signal in mid-copy finds no path rather than a
    // mixed one. It stays 0 when the path is too long.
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

void EndOnInterrupt(std::string (*message)(std::string_view signalName))
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        const std::string text = message(kSignals[i].second);
        Message& m = g_messages[i];
        // Longer text is cut at 512 bytes; no terminator is needed, since the handler writes by
        // size.
        m.size = std::min(text.size(), sizeof m.text);
        std::memcpy(m.text, text.data(), m.size);
        m.signal = kSignals[i].first;
    }
#ifdef _WIN32
    for (const auto& s : kSignals)
        std::signal(s.first, OnInterrupt);
#else
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    for (const auto& s : kSignals)
        sigaddset(&sa.sa_mask, s.first); // one handler at a time
    for (const auto& s : kSignals)
        sigaction(s.first, &sa, nullptr);
#endif
}

HoldInterrupts::HoldInterrupts() noexcept
{
#ifndef _WIN32
    sigset_t block;
    sigemptyset(&block);
    for (const auto& s : kSignals)
        sigaddset(&block, s.first);
    held_ = pthread_sigmask(SIG_BLOCK, &block, &old_) == 0;
#endif
}

HoldInterrupts::~HoldInterrupts()
{
#ifndef _WIN32
    // Restoring the saved mask, not unblocking, lets an inner hold end while an outer one still
    // blocks.
    if (held_)
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
#endif
}

} // namespace platform
