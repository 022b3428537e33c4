#include "platform/chooser/drives.h"

#include "platform/chooser/drives_os.h"
#include "platform/chooser/lookup.h"

#include <QDir>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace platform {

namespace os {

bool CanListTop(const QString& root)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(root.toStdU16String()), ec);
    return !ec;
}

} // namespace os

namespace {

QString Clean(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// True when `folder` is `root` or lies below it; both cleaned.
bool Holds(const QString& root, const QString& folder)
{
    if (!folder.startsWith(root, os::kDriveCase))
        return false;
    return folder.size() == root.size() || root.endsWith(QLatin1Char('/')) ||
           folder.at(root.size()) == QLatin1Char('/');
}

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

// The drives as last read from the table in use.
std::optional<std::vector<Drive>>& Known()
{
    static std::optional<std::vector<Drive>> known;
    return known;
}

} // namespace

const DriveTable& Drives()
{
    const DriveTable& system = os::SystemDrives();
    const DriveTable* table = Installed();
    return table != nullptr ? *table : system;
}

const DriveTable* SetDriveTable(const DriveTable* table)
{
    Known().reset();
    return std::exchange(Installed(), table);
}

std::vector<Drive> ReadDrivesAfresh()
{
    std::vector<Drive>& seen = Seen();
    Drives().Renew();
    std::vector<Drive> drives = Drives().List();
    for (const Drive& drive : drives) {
        const bool known = std::any_of(seen.begin(), seen.end(), [&](const Drive& d) {
            return d.root == drive.root && d.text == drive.text;
        });
        if (!known)
            seen.push_back(drive);
    }
    Known() = drives;
    return drives;
}

std::vector<Drive> ListDrives()
{
    const std::optional<std::vector<Drive>>& known = Known();
    return known && !Drives().Changed() ? *known : ReadDrivesAfresh();
}

namespace {

Drive Named(const std::vector<Drive>& drives, const QString& name)
{
    for (const Drive& drive : drives)
        if (drive.text == name)
            return drive;
    const QString clean = Clean(name);
    for (const Drive& drive : drives) {
        if (drive.root.compare(clean, os::kDriveCase) == 0)
            return drive;
        if (os::kDriveLetters && name.size() == 2 && name.at(1) == QLatin1Char(':') &&
            drive.root.left(2).compare(name, Qt::CaseInsensitive) == 0)
            return drive;
    }
    return {};
}

} // namespace

Drive DriveOf(const QString& folder)
{
    QString clean = Clean(folder);
    if (os::kDriveLetters && clean.size() == 2 && clean.at(1) == QLatin1Char(':'))
        clean += QLatin1Char('/'); // "C:" is the drive's top
    Drive best;
    for (Drive& drive : ListDrives()) {
        if (!Holds(drive.root, clean))
            continue;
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
    if (!listed)
        return false;
    // Asked on a thread of its own: a drive that takes too long counts as
    // unreachable, and while it is still being asked, every further look
    // finds it so at once.
    const DriveTable* table = &Drives();
    return Ask<bool>("drive:" + PathKey(drive.root), kDriveAnswerTime,
                     [table, drive] { return table->IsReachable(drive); })
        .value_or(false);
}

namespace {

// Each drive's current folder, by its root.
std::map<QString, QString>& NotedFolders()
{
    static std::map<QString, QString> noted;
    return noted;
}

} // namespace

Drive NoteCurrentFolder(const QString& folder)
{
    try {
        const QString clean = Clean(folder);
        Drive drive = DriveOf(clean);
        if (!drive.root.isEmpty())
            NotedFolders()[drive.root] = clean;
        return drive;
    } catch (...) {
        // Out of memory: the drive keeps the folder noted before.
        return {};
    }
}

QString CurrentFolderOfDrive(const Drive& drive)
{
    // The process's folder is its drive's current folder, wherever it came
    // from.
    NoteCurrentFolder(QDir::currentPath());

    const std::map<QString, QString>& noted = NotedFolders();
    const auto it = noted.find(drive.root);
    if (it == noted.end())
        return drive.root;
    QString folder = it->second;
    while (Holds(drive.root, folder) && folder != drive.root && !IsFolder(folder).value_or(false))
        folder = Clean(folder + QStringLiteral("/.."));
    return Holds(drive.root, folder) ? folder : drive.root;
}

} // namespace platform
