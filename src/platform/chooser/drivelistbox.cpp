#include "platform/chooser/drivelistbox.h"

#include "platform/files/error.h"

#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

#ifdef _WIN32
namespace {

// Calls `changed` for each report of the system that drives came or went.
class DeviceChanges : public QAbstractNativeEventFilter {
public:
    explicit DeviceChanges(std::function<void()> changed) : changed_(std::move(changed)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "windows_generic_MSG" && static_cast<MSG*>(message)->message == WM_DEVICECHANGE)
            changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

} // namespace
#endif

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    current_ = DriveOf(QDir::currentPath());
    Refill(ListDrives());
    connect(this, &QComboBox::activated, this, &DriveListBox::Picked);
#ifdef _WIN32
    // Read afresh once the report has been handled, not inside it: the
    // drives are asked, and the window repaints meanwhile.
    deviceChanges_ = std::make_unique<DeviceChanges>([this] {
        if (std::exchange(renewQueued_, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                renewQueued_ = false;
                Refill(ReadDrivesAfresh());
            },
            Qt::QueuedConnection);
    });
    QCoreApplication::instance()->installNativeEventFilter(deviceChanges_.get());
#endif
}

DriveListBox::~DriveListBox()
{
    if (deviceChanges_ != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(deviceChanges_.get());
}

QString DriveListBox::Drive() const
{
    return current_.text;
}

void DriveListBox::SetDrive(const QString& drive)
{
    platform::Drive found = FindDrive(drive);
    if (found.root.isEmpty())
        Raise(errDeviceUnavailable);
    if (found.root == current_.root)
        return;
    current_ = std::move(found);
    Refill(ListDrives());
    emit driveChanged();
}

void DriveListBox::showPopup()
{
    Refill(ReadDrivesAfresh());
    QComboBox::showPopup();
}

void DriveListBox::Refill(const std::vector<platform::Drive>& drives)
{
    // Filled by hand, without notifications: only a change of drive counts.
    const QSignalBlocker quiet(this);
    clear();
    int at = -1;
    for (const platform::Drive& drive : drives) {
        if (drive.root == current_.root)
            at = count();
        addItem(drive.text, drive.root);
    }
    if (at < 0 && !current_.root.isEmpty()) {
        // A drive that has gone stays shown while the list stands on it.
        at = count();
        addItem(current_.text, current_.root);
    }
    setCurrentIndex(at);
    if (at >= 0)
        current_.text = itemText(at);
}

void DriveListBox::Picked(int index)
{
    if (index < 0 || itemData(index).toString() == current_.root)
        return;
    current_ = {itemData(index).toString(), itemText(index)};
    emit driveChanged();
}

} // namespace platform
