/*
 * Takes the callback and drops it, so `changed` is never called.
 */
#include "platform/chooser/drivechanges.h"

namespace platform {

struct DriveChangeWatch::Filter {};

DriveChangeWatch::DriveChangeWatch(std::function<void()>) {}

DriveChangeWatch::~DriveChangeWatch() = default;

} // namespace platform
