// The thread of one open file that runs its system calls.

#include "platform/files/iothread.h"

#include "platform/files/interrupt.h"

namespace platform {

IoThread::IoThread(std::size_t queue) : calls_(queue < 1 ? 1 : queue)
{
    HoldInterrupts hold;
    thread_ = std::thread([this] { Run(); });
}

IoThread::~IoThread()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void IoThread::Start(std::function<void()> call)
{
    std::unique_lock lock(mutex_);
    if (pending_ == calls_.size())
        done_.wait(lock, [this] { return pending_ <= calls_.size() / 2; });
    calls_[(first_ + pending_) % calls_.size()] = std::move(call);
    ++pending_;
    // A sleeping thread is woken once half the queue waits for it, and
    // then runs the calls one after the other: a wake-up per half a queue.
    const bool wake = !running_ && pending_ >= (calls_.size() + 1) / 2;
    if (wake)
        running_ = true;
    lock.unlock();
    if (wake)
        wake_.notify_one();
}

void IoThread::Wait()
{
    std::unique_lock lock(mutex_);
    if (!running_ && pending_ > 0) {
        running_ = true;
        wake_.notify_one();
    }
    done_.wait(lock, [this] { return pending_ == 0; });
}

void IoThread::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return (running_ && pending_ > 0) || stop_; });
        if (pending_ == 0)
            return;
        std::function<void()>& call = calls_[first_];
        lock.unlock();
        call();
        call = nullptr;
        lock.lock();
        first_ = (first_ + 1) % calls_.size();
        --pending_;
        if (pending_ == 0)
            running_ = false; // asleep until woken again
        // Only where a waiter's wait may end: a wake-up in vain costs two
        // switches of threads.
        if (pending_ <= calls_.size() / 2)
            done_.notify_all();
    }
}

} // namespace platform
