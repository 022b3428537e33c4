#pragma once

// Asking the file system for the chooser without waiting for it: each
// question runs on a thread of its own, and the window's thread waits for
// its answer only so long, repainting the windows meanwhile. A question that
// gets no answer in time is left to its thread, which is never joined, so a
// mount that never answers again holds up neither the windows nor the end of
// the program. The questions touch no Qt object; everything else here runs
// on the window's thread.

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace platform {

// How long a drive may take to show its top folder before it counts as
// unreachable.
inline constexpr std::chrono::milliseconds kDriveAnswerTime{2000};

// How long a folder, or the target of a link in it, may stay silent before
// it counts as not answering: this long without any progress.
inline constexpr std::chrono::milliseconds kFolderAnswerTime{500};

namespace detail {
struct QuestionState;
} // namespace detail

// One question to the file system, asked on a thread of its own as soon as
// it is made. `key` names what is asked (a path, with what about it): while
// an earlier question of the same key still waits for its answer, this one
// is not asked again and stays unanswered, so that a mount that does not
// answer costs one waiting thread, not one per look. `job` must not touch
// any Qt object: QString is fine, QFileInfo is not.
class Question {
public:
    Question(const std::string& key, std::function<void()> job);

    // False when an earlier question of the key still waits, or no thread
    // could be had: this one is never answered then.
    bool Asked() const { return asked_; }

    // True once the job's thread runs.
    bool Started() const;

    // True once the job has returned (or thrown).
    bool Answered() const;

private:
    std::shared_ptr<detail::QuestionState> state_;
    bool asked_ = false;
};

// Runs `job` on the calling thread, a question's thread, as a question of
// `key`: false, without running it, while a question of that key still
// waits for its answer. For a thread that asks many questions in turn.
bool AskOnThisThread(const std::string& key, const std::function<void()>& job);

// Starts `job` on a thread of its own that is never joined; false when no
// thread could be had. `job` must not touch any Qt object; what it throws
// is dropped.
bool StartQuestionThread(std::function<void()> job);

// Wakes every AwaitAnswer to look at its `ready()` again: call from a
// question's thread after leaving an answer there. Questions ring on their
// own when their job returns.
void RingAnswerBell();

// Waits on the window's thread until `ready()` is true, giving up once
// `silence()` (called now and then) says that nothing has moved for too
// long. Windows repaint meanwhile and timers run; mouse and keyboard input
// is dropped, as the window could not take it while it waits. A window's
// close button is answered: the wait ends at once, and the window closes as
// soon as control is back in the event loop (see ClosePending). `ready` and
// `silence` are called on the window's thread only. True when ready.
bool AwaitAnswer(const std::function<bool()>& ready, const std::function<bool()>& silence);

// As AwaitAnswer for one question, giving up once its job has run for
// `patience`.
bool AwaitAnswer(const Question& question, std::chrono::milliseconds patience);

// `job`'s result, asked as Question `key`; none when it has not answered
// within `patience` (or a window is closing).
template <class T>
std::optional<T> Ask(const std::string& key, std::chrono::milliseconds patience,
                     std::function<T()> job)
{
    auto result = std::make_shared<std::optional<T>>();
    const Question question(key, [result, job = std::move(job)] { *result = job(); });
    if (!AwaitAnswer(question, patience))
        return std::nullopt;
    return std::move(*result);
}

// True from the moment a wait above turned away `window`'s close button
// until the window has been closed as asked: its handlers should then finish
// without asking the user anything.
bool ClosePending(const QWidget* window);

// Whether `folder` is a folder, links followed: none when its file system
// does not answer within kFolderAnswerTime.
std::optional<bool> IsFolder(const QString& folder);

// Makes `folder` the process's current folder as ChangeDir does, unless its
// file system does not answer: then throws Error 68 and the current folder
// stays.
void EnterFolder(const QString& folder);

// The key of questions about `path` itself (its type, entering it); the
// same for both spellings of one cleaned path.
std::string PathKey(const QString& path);
std::string PathKey(const std::filesystem::path& path);

} // namespace platform
