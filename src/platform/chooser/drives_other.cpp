// The drives on other systems (macOS, the BSDs): the mounted volumes Qt
// lists that a user would pick, read afresh each time.

#include "platform/chooser/drives_os.h"
#include "platform/chooser/mounttable.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <vector>

namespace platform::os {

const Qt::CaseSensitivity kDriveCase = Qt::CaseSensitive;
const bool kDriveLetters = false;

namespace {

QString Clean(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// As on Linux: the drive's name as the system writes it ("/Volumes/X"),
// then its label.
QString DriveText(const QString& root, const QString& label)
{
    QString text = root;
    if (!label.isEmpty())
        text += QStringLiteral(" [") + label + QLatin1Char(']');
    return text;
}

class SystemDriveTable : public DriveTable {
public:
    std::vector<Drive> List() const override
    {
        std::vector<Drive> drives;
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            const QString root = Clean(volume.rootPath());
            if (!IsOfferedMount(root, volume.fileSystemType()))
                continue;
            const bool seen = std::any_of(drives.begin(), drives.end(), [&](const Drive& d) {
                return d.root.compare(root, kDriveCase) == 0;
            });
            if (!seen)
                drives.push_back({root, DriveText(root, volume.name())});
        }
        // A container may hide the root's mount entry; it is there all the same.
        if (std::none_of(drives.begin(), drives.end(),
                         [](const Drive& d) { return d.root == QLatin1String("/"); }))
            drives.push_back({QStringLiteral("/"), QStringLiteral("/")});
        std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
            return a.root.compare(b.root, kDriveCase) < 0;
        });
        return drives;
    }

    // Nothing tells of new drives here: the list is read each time.
    bool Changed() const override { return true; }

    bool IsReachable(const Drive& drive) const override { return CanListTop(drive.root); }
};

} // namespace

void FailWithoutAsking() {}

const DriveTable& SystemDrives()
{
    static const SystemDriveTable table;
    return table;
}

} // namespace platform::os
