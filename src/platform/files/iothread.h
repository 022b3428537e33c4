#pragma once

// A thread of one open file that runs its system calls, one at a time,
// while the program goes on: the full buffers of a large file being written
// go out, and the next buffer of a large file being read comes in.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class IoThread {
public:
    // Starts the thread, with the interrupt signals held on it: they stay
    // with the program's own thread. Throws std::system_error where the
    // system gives no thread.
    IoThread();
    // Lets the call started last return, then ends the thread.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // Waits for the call before, then starts `call`, which must not throw.
    void Start(std::function<void()> call);
    // Waits until the call started last has returned; what it did is seen.
    void Wait();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void()> call_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace platform
