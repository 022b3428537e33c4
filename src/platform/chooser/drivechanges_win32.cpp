/*
 * An application-wide native event filter, installed for the watch's lifetime, calls `changed`
 * while WM_DEVICECHANGE is still being handled.
 */
#include "platform/chooser/drivechanges.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

#include <utility>

namespace platform {

struct DriveChangeWatch::Filter : QAbstractNativeEventFilter {
    explicit Filter(std::function<void()> onChange) : changed(std::move(onChange)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The type is tested first: only then does `message` point to a MSG.
        if (type == "windows_generic_MSG" && static_cast<MSG*>(message)->message == WM_DEVICECHANGE)
            changed();
        // False lets Qt and the window still handle the message.
        return false;
    }

    std::function<void()> changed;
};

DriveChangeWatch::DriveChangeWatch(std::function<void()> changed)
    : filter_(std::make_unique<Filter>(std::move(changed)))
{
    // The application object must exist by now.
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

DriveChangeWatch::~DriveChangeWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

} // namespace platform
