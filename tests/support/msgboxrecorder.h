#pragma once

// For tests: answers every message box without showing one and records
// each call, including the mouse pointer at the moment the box came up.
// Installs itself for its lifetime and restores the answerer before it.

#include "platform/windowing/mousepointer.h"
#include "platform/windowing/msgbox.h"

#include <QString>

#include <deque>
#include <utility>
#include <vector>

namespace platform {

struct MsgBoxCall {
    QString text;
    int style = 0;
    QString title; // as the box would show it: kApplicationTitle if none given
    int mousePointer = PointerDefault;
};

class MsgBoxRecorder {
public:
    MsgBoxRecorder()
        : previous_(SetMsgBoxAnswerer([this](const QString& text, int style, const QString& title) {
              calls_.push_back({text, style, title, MousePointer()});
              if (answers_.empty())
                  return MsgBoxDefaultAnswer(style); // as if Enter was pressed
              const int answer = answers_.front();
              answers_.pop_front();
              return answer;
          }))
    {
    }
    ~MsgBoxRecorder() { SetMsgBoxAnswerer(std::move(previous_)); }

    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

    // Queues the answers of the next boxes, in order. Once they are used up,
    // each box gets its default button's answer.
    MsgBoxRecorder& Answer(int answer)
    {
        answers_.push_back(answer);
        return *this;
    }

    const std::vector<MsgBoxCall>& Calls() const { return calls_; }
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }

private:
    std::vector<MsgBoxCall> calls_;
    std::deque<int> answers_;
    MsgBoxAnswerer previous_;
};

} // namespace platform
