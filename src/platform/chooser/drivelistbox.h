#pragma once

// A drop-down list of the drives (see drives.h) standing on one of them.

#include "platform/chooser/drivechanges.h"
#include "platform/chooser/drives.h"

#include <QComboBox>

#include <memory>
#include <vector>

namespace platform {

class DriveListBox : public QComboBox {
    Q_OBJECT

public:
    // Stands on the drive of the process's current folder.
    explicit DriveListBox(QWidget* parent = nullptr);

    // The current drive, as the list shows it.
    QString Drive() const;

    // Stands on the drive that `drive` names (its text or its root; on
    // Windows also its letter with the colon) and emits driveChanged when
    // that is another drive; the drive need not be reachable. Throws
    // Error 68 for a name that is no listed drive, leaving the list as is.
    void SetDrive(const QString& drive);

    // The current drive's root.
    QString Root() const { return current_.root; }

    // Reads the drives afresh, so that media plugged in meanwhile appear.
    // So it does, once control is back in the event loop, when the system
    // reports a change of drives.
    void showPopup() override;

    ~DriveListBox() override;

signals:
    // Emitted inside SetDrive, or when the user picks another drive.
    void driveChanged();

private:
    void Refill(const std::vector<platform::Drive>& drives);
    void Picked(int index);

    platform::Drive current_;
    std::unique_ptr<DriveChangeWatch> driveChanges_;
    bool renewQueued_ = false;
};

} // namespace platform
