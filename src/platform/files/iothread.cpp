// The thread of one open file that runs its system calls.

#include "platform/files/iothread.h"

#include "platform/files/interrupt.h"

namespace platform {

IoThread::IoThread()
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
    done_.wait(lock, [this] { return !call_; });
    call_ = std::move(call);
    lock.unlock();
    wake_.notify_one();
}

void IoThread::Wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !call_; });
}

void IoThread::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return call_ || stop_; });
        if (!call_)
            return;
        lock.unlock();
        call_();
        lock.lock();
        call_ = nullptr;
        done_.notify_all();
    }
}

} // namespace platform
