#pragma once

// A thread of one open file that runs its system calls in the order they
// were started, while the program goes on: the full buffers of a large
// file being written go out.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class IoThread {
public:
    // Starts the thread, with the interrupt signals held on it: they stay
    // with the program's own thread. Up to `queue` calls (at least one)
    // may wait for it. Throws std::system_error where the system gives no
    // thread.
    explicit IoThread(std::size_t queue);
    // Lets the calls started return, then ends the thread.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // Queues `call`, which must not throw. A sleeping thread is woken when
    // half the queue waits, or by Wait. With the queue full it first waits
    // until no more than half of it is left: whichever of the two is the
    // faster sleeps once per half a queue, not once per call, and the
    // thread goes from call to call without sleeping.
    void Start(std::function<void()> call);
    // Waits until every call started has returned; what they did is seen.
    void Wait();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::function<void()>> calls_; // a ring
    std::size_t first_ = 0;                    // the oldest call not returned
    std::size_t pending_ = 0;                  // calls started, not returned
    bool running_ = false;                     // woken, not yet asleep again
    bool stop_ = false;
    std::thread thread_;
};

} // namespace platform
