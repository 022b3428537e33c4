// The drives on Linux: the mounted file systems a user would pick, read
// from the mount table, which tells of its changes.

#include "platform/chooser/drives_os.h"
#include "platform/chooser/mounttable.h"

namespace platform::os {

const Qt::CaseSensitivity kDriveCase = Qt::CaseSensitive;
const bool kDriveLetters = false;

namespace {

class SystemDriveTable : public DriveTable {
public:
    std::vector<Drive> List() const override
    {
        // Cleared before the reading: a change while it reads shows next time.
        watch_.Changed();
        changed_ = false;
        return DrivesOfMountTable(ReadMountTable());
    }

    bool Changed() const override
    {
        if (!changed_)
            changed_ = watch_.Changed();
        return changed_;
    }

    bool IsReachable(const Drive& drive) const override { return CanListTop(drive.root); }

private:
    mutable MountTableWatch watch_;
    mutable bool changed_ = true;
};

} // namespace

void FailWithoutAsking() {}

const DriveTable& SystemDrives()
{
    static const SystemDriveTable table;
    return table;
}

} // namespace platform::os
