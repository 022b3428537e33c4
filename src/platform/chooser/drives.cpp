#include "platform/chooser/drives.h"

#include "platform/chooser/lookup.h"
#include "platform/chooser/mounttable.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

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

#ifndef __linux__
// As on Linux: the drive's name as the system writes it ("C:", "/Volumes/X"),
// then its label.
QString DriveText(const QString& root, const QString& label)
{
#ifdef _WIN32
    QString text = root.left(2);
#else
    QString text = root;
#endif
    if (!label.isEmpty())
        text += QStringLiteral(" [") + label + QLatin1Char(']');
    return text;
}
#endif

#ifdef _WIN32
// While it lives, a drive without a medium fails at once instead of the
// system asking the user to insert one.
class NoSystemErrorBoxes {
public:
    NoSystemErrorBoxes()
    {
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_);
    }
    ~NoSystemErrorBoxes() { SetThreadErrorMode(previous_, nullptr); }
    NoSystemErrorBoxes(const NoSystemErrorBoxes&) = delete;
    NoSystemErrorBoxes& operator=(const NoSystemErrorBoxes&) = delete;

private:
    DWORD previous_ = 0;
};

// The label of a local hard disk. Removable, optical and network drives are
// not asked: that would wake a disc or wait for a server. Runs on a
// question's thread.
QString LocalLabel(const QString& root)
{
    const std::wstring native = QDir::toNativeSeparators(root).toStdWString();
    const UINT type = GetDriveTypeW(native.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_RAMDISK)
        return {};
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(native.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                               nullptr, 0))
        return {};
    return QString::fromWCharArray(label);
}

// The labels of the drives at `roots`, all asked at once; a drive that has
// not answered within kDriveAnswerTime has none.
std::map<QString, QString> LocalLabels(const std::vector<QString>& roots)
{
    struct Answers {
        std::mutex mutex;
        std::map<QString, QString> labels;
    };
    auto answers = std::make_shared<Answers>();
    std::vector<Question> questions;
    for (const QString& root : roots) {
        questions.emplace_back("label:" + PathKey(root), [answers, root] {
            QString label = LocalLabel(root);
            const std::lock_guard lock(answers->mutex);
            answers->labels[root] = std::move(label);
        });
    }
    const auto until = std::chrono::steady_clock::now() + kDriveAnswerTime;
    AwaitAnswer(
        [&] {
            return std::all_of(questions.begin(), questions.end(),
                               [](const Question& q) { return !q.Asked() || q.Answered(); });
        },
        [&] { return std::chrono::steady_clock::now() >= until; });
    const std::lock_guard lock(answers->mutex);
    return answers->labels;
}
#endif

class SystemDriveTable : public DriveTable {
public:
#ifdef __linux__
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
#elif defined(_WIN32)
    std::vector<Drive> List() const override
    {
        // Every drive letter, a drive without a medium or whose server has
        // gone included: picking one gives the unreachable-drive message.
        // The labels are asked only when the list is renewed (or read for
        // the first time): a sleeping disk must not hold up a change of
        // folder.
        const NoSystemErrorBoxes quiet;
        const DWORD letters = GetLogicalDrives();
        letters_ = letters;
        std::vector<QString> roots;
        for (int i = 0; i < 26; ++i) {
            if ((letters & (DWORD{1} << i)) != 0)
                roots.push_back(QChar(u'A' + i) + QStringLiteral(":/"));
        }
        if (renew_) {
            renew_ = false;
            labels_ = LocalLabels(roots);
        }
        std::vector<Drive> drives;
        for (const QString& root : roots) {
            const auto label = labels_.find(root);
            drives.push_back(
                {root, DriveText(root, label != labels_.end() ? label->second : QString())});
        }
        return drives;
    }

    // A new or a gone drive letter, or a renewal asked for; asks no drive.
    bool Changed() const override
    {
        return renew_ || GetLogicalDrives() != letters_;
    }

    void Renew() const override
    {
        renew_ = true;
    }
#else
    std::vector<Drive> List() const override
    {
        std::vector<Drive> drives;
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            const QString root = Clean(volume.rootPath());
            if (!IsOfferedMount(root, volume.fileSystemType()))
                continue;
            const bool seen = std::any_of(drives.begin(), drives.end(), [&](const Drive& d) {
                return d.root.compare(root, kCase) == 0;
            });
            if (!seen)
                drives.push_back({root, DriveText(root, volume.name())});
        }
        // A container may hide the root's mount entry; it is there all the same.
        if (std::none_of(drives.begin(), drives.end(),
                         [](const Drive& d) { return d.root == QLatin1String("/"); }))
            drives.push_back({QStringLiteral("/"), QStringLiteral("/")});
        std::sort(drives.begin(), drives.end(),
                  [](const Drive& a, const Drive& b) { return a.root.compare(b.root, kCase) < 0; });
        return drives;
    }

    // Nothing tells of new drives here: the list is read each time.
    bool Changed() const override
    {
        return true;
    }
#endif

    bool IsReachable(const Drive& drive) const override
    {
        // Listing the top folder also wakes a drive that is asleep, and fails
        // for one without a medium or with a broken file system.
#ifdef _WIN32
        const NoSystemErrorBoxes quiet;
#endif
        std::error_code ec;
        std::filesystem::directory_iterator it(std::filesystem::path(drive.root.toStdU16String()),
                                               ec);
        return !ec;
    }

#ifdef __linux__
private:
    mutable MountTableWatch watch_;
    mutable bool changed_ = true;
#elif defined(_WIN32)
private:
    mutable DWORD letters_ = 0;
    mutable bool renew_ = true;
    mutable std::map<QString, QString> labels_;
#endif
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

// The drives as last read from the table in use.
std::optional<std::vector<Drive>>& Known()
{
    static std::optional<std::vector<Drive>> known;
    return known;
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
    QString clean = Clean(folder);
#ifdef _WIN32
    if (clean.size() == 2 && clean.at(1) == QLatin1Char(':'))
        clean += QLatin1Char('/'); // "C:" is the drive's top
#endif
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
