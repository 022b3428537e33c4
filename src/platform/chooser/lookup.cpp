#include "platform/chooser/lookup.h"

#include "platform/chooser/drives_os.h"
#include "platform/files/error.h"
#include "platform/files/files.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace detail {
struct QuestionState {
    std::atomic<bool> started{false};
    std::atomic<bool> answered{false};
};
} // namespace detail

namespace {

// The keys of the questions still waiting for their answer. Never
// destroyed: a thread that gets its answer while the program ends still
// takes its key off.
class WaitingKeys {
public:
    static WaitingKeys& Get()
    {
        static auto* keys = new WaitingKeys;
        return *keys;
    }

    // False when the key is waiting already.
    bool Add(const std::string& key)
    {
        const std::lock_guard lock(mutex_);
        return keys_.insert(key).second;
    }

    void Remove(const std::string& key)
    {
        const std::lock_guard lock(mutex_);
        keys_.erase(key);
    }

private:
    std::mutex mutex_;
    std::set<std::string> keys_;
};

// Rung whenever a question's thread has left an answer. Never destroyed,
// as WaitingKeys.
struct Bell {
    static Bell& Get()
    {
        static auto* bell = new Bell;
        return *bell;
    }
    std::mutex mutex;
    std::condition_variable rung;
    std::uint64_t rings = 0;
};

// The windows whose close button was turned away during a wait, until they
// have been closed.
std::vector<QPointer<QWidget>>& PendingCloses()
{
    static std::vector<QPointer<QWidget>> pending;
    return pending;
}

void ForgetClose(const QWidget* window)
{
    std::erase_if(PendingCloses(),
                  [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
}

bool AnyClosePending()
{
    ForgetClose(nullptr); // windows gone meanwhile
    return !PendingCloses().empty();
}

// While it lives, a window's close button ends the wait instead of
// destroying the window under the handler that waits: the close is done
// again once control is back in the event loop. Mouse and keyboard input
// is dropped meanwhile.
class CloseGuard : public QObject {
public:
    CloseGuard() { QCoreApplication::instance()->installEventFilter(this); }
    ~CloseGuard() override { QCoreApplication::instance()->removeEventFilter(this); }
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;

    bool Closed() const { return closed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Input during the wait is dropped: a click meant for the window as
        // it was must not act on the window as it will be.
        if (event->isInputEvent() || event->type() == QEvent::Shortcut)
            return true;
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow())
            return false;
        event->ignore();
        closed_ = true;
        if (!ClosePending(window)) {
            PendingCloses().emplace_back(window);
            QMetaObject::invokeMethod(
                window,
                [window] {
                    ForgetClose(window);
                    window->close();
                },
                Qt::QueuedConnection);
        }
        return true;
    }

private:
    bool closed_ = false;
};

bool OnWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

std::filesystem::path PathOf(const QString& path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

} // namespace

bool StartQuestionThread(std::function<void()> job)
{
    try {
        std::thread([job = std::move(job)] {
            os::FailWithoutAsking();
            try {
                job();
            } catch (...) {
                // Nobody to tell: the asker sees no answer.
            }
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

bool AskOnThisThread(const std::string& key, const std::function<void()>& job)
{
    if (!WaitingKeys::Get().Add(key))
        return false;
    try {
        job();
    } catch (...) {
        // A failure is no answer; the asker sees what the job left.
    }
    WaitingKeys::Get().Remove(key);
    return true;
}

Question::Question(const std::string& key, std::function<void()> job)
    : state_(std::make_shared<detail::QuestionState>())
{
    if (!WaitingKeys::Get().Add(key))
        return;
    asked_ = StartQuestionThread([state = state_, key, job = std::move(job)] {
        state->started.store(true, std::memory_order_release);
        try {
            job();
        } catch (...) {
            // A failure is no answer; the asker sees what the job left.
        }
        WaitingKeys::Get().Remove(key);
        state->answered.store(true, std::memory_order_release);
        RingAnswerBell();
    });
    if (!asked_)
        WaitingKeys::Get().Remove(key);
}

bool Question::Started() const
{
    return state_->started.load(std::memory_order_acquire);
}

bool Question::Answered() const
{
    return state_->answered.load(std::memory_order_acquire);
}

void RingAnswerBell()
{
    Bell& bell = Bell::Get();
    {
        const std::lock_guard lock(bell.mutex);
        ++bell.rings;
    }
    bell.rung.notify_all();
}

bool AwaitAnswer(const std::function<bool()>& ready, const std::function<bool()>& silence)
{
    using namespace std::chrono_literals;
    // Until `ready`, or for at most `step`: woken by the bell, not by a
    // timer (which on Windows may take 15 ms for any sleep).
    const auto waitReady = [&](std::chrono::milliseconds step) {
        Bell& bell = Bell::Get();
        const auto until = std::chrono::steady_clock::now() + step;
        for (;;) {
            std::unique_lock lock(bell.mutex);
            const std::uint64_t heard = bell.rings;
            lock.unlock();
            if (ready())
                return true;
            lock.lock();
            if (!bell.rung.wait_until(lock, until, [&] { return bell.rings != heard; }))
                return false;
        }
    };
    // Most answers take microseconds: no event is handled for those.
    if (waitReady(20ms))
        return true;
    if (!OnWindowThread()) {
        while (!waitReady(10ms)) {
            if (silence())
                return false;
        }
        return true;
    }
    if (AnyClosePending())
        return false;
    const CloseGuard guard;
    for (;;) {
        // All events: the systems count a close button among the input that
        // ExcludeUserInputEvents holds back; input is dropped by the guard.
        QCoreApplication::processEvents();
        // Also a close turned away by a wait that ran inside these events.
        if (guard.Closed() || AnyClosePending())
            return false;
        if (waitReady(10ms))
            return true;
        if (silence())
            return false;
    }
}

bool AwaitAnswer(const Question& question, std::chrono::milliseconds patience)
{
    if (!question.Asked())
        return false;
    // Counted from the job's start: on a busy machine its thread may take a
    // while to run at all, which is no silence of the file system.
    std::optional<std::chrono::steady_clock::time_point> since;
    return AwaitAnswer([&] { return question.Answered(); },
                       [&] {
                           const auto now = std::chrono::steady_clock::now();
                           if (!since && question.Started())
                               since = now;
                           return since && now - *since >= patience;
                       });
}

bool ClosePending(const QWidget* window)
{
    const auto& pending = PendingCloses();
    return std::any_of(pending.begin(), pending.end(),
                       [window](const QPointer<QWidget>& w) { return w == window; });
}

std::string PathKey(const QString& path)
{
    return PathKey(PathOf(QDir::cleanPath(QDir::fromNativeSeparators(path))));
}

std::string PathKey(const std::filesystem::path& path)
{
    try {
        const std::u8string name = path.generic_u8string();
        return "path:" + std::string(name.begin(), name.end());
    } catch (...) {
        // A name the system's conversions refuse: still one key per path.
        return "path#" + std::to_string(std::filesystem::hash_value(path));
    }
}

std::optional<bool> IsFolder(const QString& folder)
{
    return Ask<bool>(PathKey(folder), kFolderAnswerTime, [path = PathOf(folder)] {
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
    });
}

void EnterFolder(const QString& folder)
{
    if (!IsFolder(folder))
        Raise(errDeviceUnavailable);
    ChangeDir(PathOf(folder));
}

} // namespace platform
