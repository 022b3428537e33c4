#include "platform/chooser/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace platform {

namespace {

#ifdef _WIN32
constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif

QString Clean(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// True when `folder` is `root` or lies below it; both cleaned.
bool Holds(const QString& root, const QString& folder)
{
    if (!folder.startsWith(root, kCase))
        return false;
    return folder.size() == root.size() || root.endsWith(QLatin1Char('/')) ||
           folder.at(root.size()) == QLatin1Char('/');
}

#ifndef _WIN32
// Where a user's own or removable media are mounted; the root is always offered.
bool IsUserMountPoint(const QString& root)
{
    static const QString places[] = {QStringLiteral("/home"), QStringLiteral("/media"),
                                     QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    return std::any_of(std::begin(places), std::end(places), [&](const QString& place) {
        return root == place || root.startsWith(place + QLatin1Char('/'));
    });
}

bool IsPseudoFileSystem(const QByteArray& type)
{
    static const char* const pseudo[] = {
        "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",     "nsfs",        "overlay",  "proc",     "pstore",  "ramfs",
        "rpc_pipefs", "securityfs",  "squashfs", "sysfs",    "tmpfs",   "tracefs"};
    return std::any_of(std::begin(pseudo), std::end(pseudo),
                       [&](const char* p) { return type == p; });
}
#endif

QString DriveText(const QString& root, const QString& label)
{
#ifdef _WIN32
    QString text = root.left(2).toLower();
#else
    QString text = root;
#endif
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
#ifndef _WIN32
            if (root != QLatin1String("/") &&
                (!IsUserMountPoint(root) || IsPseudoFileSystem(volume.fileSystemType())))
                continue;
#endif
            const bool seen = std::any_of(drives.begin(), drives.end(), [&](const Drive& d) {
                return d.root.compare(root, kCase) == 0;
            });
            if (!seen)
                drives.push_back({root, DriveText(root, volume.name())});
        }
#ifndef _WIN32
        // A container may hide the root's mount entry; it is there all the same.
        if (std::none_of(drives.begin(), drives.end(),
                         [](const Drive& d) { return d.root == QLatin1String("/"); }))
            drives.push_back({QStringLiteral("/"), QStringLiteral("/")});
#endif
        std::sort(drives.begin(), drives.end(),
                  [](const Drive& a, const Drive& b) { return a.root.compare(b.root, kCase) < 0; });
        return drives;
    }

    bool IsReachable(const Drive& drive) const override
    {
        // Listing the top folder also wakes a drive that is asleep, and fails
        // for one without a medium or with a broken file system.
        std::error_code ec;
        std::filesystem::directory_iterator it(std::filesystem::path(drive.root.toStdU16String()),
                                               ec);
        return !ec;
    }
};

std::vector<Drive>& Seen()
{
    static std::vector<Drive> seen;
    return seen;
}

const DriveTable*& Installed()
{
    static const DriveTable* table = nullptr;
    return table;
}

} // namespace

const DriveTable& Drives()
{
    static const SystemDriveTable system;
    const DriveTable* table = Installed();
    return table != nullptr ? *table : system;
}

const DriveTable* SetDriveTable(const DriveTable* table)
{
    return std::exchange(Installed(), table);
}

std::vector<Drive> ListDrives()
{
    std::vector<Drive>& seen = Seen();
    std::vector<Drive> drives = Drives().List();
    for (const Drive& drive : drives) {
        const bool known = std::any_of(seen.begin(), seen.end(), [&](const Drive& d) {
            return d.root == drive.root && d.text == drive.text;
        });
        if (!known)
            seen.push_back(drive);
    }
    return drives;
}

namespace {

Drive Named(const std::vector<Drive>& drives, const QString& name)
{
    for (const Drive& drive : drives)
        if (drive.text == name)
            return drive;
    const QString clean = Clean(name);
    for (const Drive& drive : drives) {
        if (drive.root.compare(clean, kCase) == 0)
            return drive;
#ifdef _WIN32
        if (name.size() == 2 && name.at(1) == QLatin1Char(':') &&
            drive.root.left(2).compare(name, Qt::CaseInsensitive) == 0)
            return drive;
#endif
    }
    return {};
}

} // namespace

Drive DriveOf(const QString& folder)
{
    const QString clean = Clean(folder);
    Drive best;
    for (Drive& drive : ListDrives()) {
#ifdef _WIN32
        // Drive letters: the first two characters decide.
        if (clean.left(2).compare(drive.root.left(2), Qt::CaseInsensitive) != 0)
            continue;
#else
        if (!Holds(drive.root, clean))
            continue;
#endif
        if (drive.root.size() > best.root.size())
            best = std::move(drive);
    }
    return best;
}

Drive FindDrive(const QString& name)
{
    Drive drive = Named(ListDrives(), name);
    return drive.root.isEmpty() ? Named(Seen(), name) : drive;
}

bool IsReachable(const Drive& drive)
{
    const std::vector<Drive> drives = ListDrives();
    const bool listed = std::any_of(drives.begin(), drives.end(),
                                    [&](const Drive& d) { return d.root == drive.root; });
    return listed && Drives().IsReachable(drive);
}

QString CurrentFolderOfDrive(const Drive& drive)
{
    static std::map<QString, QString> remembered;

    // The process's folder is its drive's current folder; noted here, so
    // that the drive still knows it once the process has moved on.
    const QString current = Clean(QDir::currentPath());
    const Drive here = DriveOf(current);
    if (!here.root.isEmpty())
        remembered[here.root] = current;

    const auto it = remembered.find(drive.root);
    if (it == remembered.end())
        return drive.root;
    QString folder = it->second;
    while (Holds(drive.root, folder) && folder != drive.root && !QFileInfo(folder).isDir())
        folder = Clean(folder + QStringLiteral("/.."));
    return Holds(drive.root, folder) ? folder : drive.root;
}

} // namespace platform
