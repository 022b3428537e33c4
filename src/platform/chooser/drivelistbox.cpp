#include "platform/chooser/drivelistbox.h"

#include "platform/files/error.h"

#include <QDir>

#include <utility>

namespace platform {

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    current_ = DriveOf(QDir::currentPath());
    Refill(ListDrives());
    connect(this, &QComboBox::activated, this, &DriveListBox::Picked);
    // Read afresh once the report has been handled, not inside it: the
    // drives are asked, and the window repaints meanwhile.
    driveChanges_ = std::make_unique<DriveChangeWatch>([this] {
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
}

DriveListBox::~DriveListBox() = default;

QString DriveListBox::Drive() const
{
    return current_.text;
}

void DriveListBox::SetDrive(const QString& drive)
{
    // Needs its namespace: inside the class, the method Drive hides the type.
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
        // Before addItem, count() is the index the new row gets: 2 when two rows exist.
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
    // The same root may now have another label, so the stored text follows the row.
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
