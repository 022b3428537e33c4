#pragma once

// The system's reports that drives came or went, one file per system:
// Windows sends WM_DEVICECHANGE to the program's windows; other systems
// send nothing, and their drives are read afresh when the list drops down.

#include <functional>
#include <memory>

namespace platform {

// While it lives, calls `changed` inside the event loop for each report
// that drives came or went.
class DriveChangeWatch {
public:
    explicit DriveChangeWatch(std::function<void()> changed);
    ~DriveChangeWatch();
    DriveChangeWatch(const DriveChangeWatch&) = delete;
    DriveChangeWatch& operator=(const DriveChangeWatch&) = delete;

private:
    struct Filter;
    std::unique_ptr<Filter> filter_;
};

} // namespace platform
