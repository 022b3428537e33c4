#pragma once

// A Wayland socket for tests of the display check: it answers the display's
// sync request as a compositor does, or takes connections and never
// answers. Nothing more of Wayland: a real client gets no further. POSIX
// only.

#ifndef _WIN32
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testdisplay {

class FakeCompositor {
public:
    enum class Mode { Answers, Silent };

    // Listens at `path` (a socket file, removed again at the end).
    FakeCompositor(std::string path, Mode mode) : path_(std::move(path)), mode_(mode)
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        ::unlink(path_.c_str());
        listening_ =
            listener_ >= 0 &&
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 8) == 0;
        if (listening_)
            thread_ = std::thread([this] { Serve(); });
    }
    ~FakeCompositor()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : clients_)
            ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
        ::unlink(path_.c_str());
    }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool Listening() const { return listening_; }

    // How many clients have connected.
    int Connections() const { return connections_; }

private:
    void Serve()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (int fd : clients_)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients_.push_back(client);
                    ++connections_;
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                std::uint32_t request[3];
                if (::recv(fds[i].fd, request, sizeof request, MSG_WAITALL) != sizeof request) {
                    ::close(fds[i].fd); // gone
                    std::erase(clients_, fds[i].fd);
                    continue;
                }
                if (mode_ == Mode::Silent)
                    continue;
                // wl_display.delete_id of the display, then wl_callback.done
                // on the callback that the request made.
                const std::uint32_t events[6] = {1,          (12u << 16) | 1u, request[2],
                                                 request[2], (12u << 16) | 0u, 1};
                (void)::send(fds[i].fd, events, sizeof events, MSG_NOSIGNAL);
            }
        }
    }

    std::string path_;
    Mode mode_;
    int listener_ = -1;
    bool listening_ = false;
    std::vector<int> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace testdisplay
#endif
