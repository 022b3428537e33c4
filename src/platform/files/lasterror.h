#pragma once

// Continue-on-error mode for handlers that must run every statement even
// when an earlier one failed, and test the outcome afterwards.

#include "platform/files/error.h"

#include <string>
#include <utility>

namespace platform {

// The last error of one handler run: number 0 and an empty text while
// nothing has failed. Each run keeps its own, so a nested handler's
// failures do not leak into the one that raised it.
class LastError {
public:
    // Runs `statement`. A failure it throws becomes the last error instead
    // of ending the handler; a later failure replaces an earlier one.
    template <class Statement> void Run(Statement&& statement) noexcept
    {
        try {
            std::forward<Statement>(statement)();
        } catch (...) {
            const Error e = CurrentError();
            number_ = e.Number();
            try {
                description_ = e.what();
            } catch (...) {
                description_.clear(); // no memory for the text: the number still tells
            }
        }
    }

    int Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }

    // Back to number 0, as after a failure that has been dealt with.
    void Clear() noexcept
    {
        number_ = 0;
        description_.clear();
    }

private:
    int number_ = 0;
    std::string description_;
};

} // namespace platform
