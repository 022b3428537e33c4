// Whether a Wayland compositor answers, asked on its socket in Wayland's
// own wire format: Qt's plugin would abort where none does.

#include "platform/desktop/display_probes.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::os {

namespace {

// How long a display may take to answer.
constexpr std::chrono::milliseconds kAnswerTime{3000};

// Closes a socket when it goes out of scope.
struct Socket {
    int fd;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// True when a Wayland compositor answers on the socket at `path`: it is
// asked for wl_display.sync, whose wl_callback.done comes back once the
// compositor has read the request.
bool CompositorAnswers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const Socket socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 ||
        ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;

    // Object 1 is the display; the request's second word holds its size in
    // bytes above its opcode (0, sync), its argument the callback's new id.
    constexpr std::uint32_t kDisplay = 1;
    constexpr std::uint32_t kCallback = 2;
    const std::uint32_t sync[3] = {kDisplay, (12u << 16) | 0u, kCallback};
    if (::send(socket.fd, sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync))
        return false;

    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    std::vector<unsigned char> received;
    for (;;) {
        // Events, each a header of two words like the request's.
        while (received.size() >= 8) {
            std::uint32_t header[2];
            std::memcpy(header, received.data(), sizeof header);
            const std::uint32_t size = header[1] >> 16;
            const std::uint32_t opcode = header[1] & 0xFFFFu;
            if (size < 8)
                return false;
            if (received.size() < size)
                break;
            if (header[0] == kCallback && opcode == 0)
                return true; // wl_callback.done
            if (header[0] == kDisplay && opcode == 0)
                return false; // wl_display.error
            received.erase(received.begin(), received.begin() + size);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{socket.fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        unsigned char buffer[512];
        const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        received.insert(received.end(), buffer, buffer + n);
    }
}

} // namespace

bool WaylandAnswers(const DisplaySettings& settings)
{
    // A connection handed down by the compositor cannot be tried without
    // taking it.
    if (!settings.waylandSocket.empty())
        return true;
    const std::string name =
        settings.waylandDisplay.empty() ? std::string("wayland-0") : settings.waylandDisplay;
    if (name.front() == '/')
        return CompositorAnswers(name);
    if (settings.runtimeDir.empty())
        return false;
    return CompositorAnswers(settings.runtimeDir + "/" + name);
}

} // namespace platform::os
