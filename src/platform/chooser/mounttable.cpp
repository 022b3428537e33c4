#include "platform/chooser/mounttable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

#ifdef __linux__
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Where a user's own or removable media are mounted.
bool IsUserMountPoint(const QString& point)
{
    static const QString places[] = {QStringLiteral("/home"), QStringLiteral("/media"),
                                     QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    return std::any_of(std::begin(places), std::end(places), [&](const QString& place) {
        return point == place || point.startsWith(place + QLatin1Char('/'));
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

} // namespace

bool IsOfferedMount(const QString& point, const QByteArray& type)
{
    return point == QLatin1String("/") || (IsUserMountPoint(point) && !IsPseudoFileSystem(type));
}

#ifdef __linux__
namespace {

constexpr char kMountTable[] = "/proc/self/mountinfo";

struct MountEntry {
    QByteArray point;
    QByteArray type;
    QByteArray source;
};

// The table writes blanks, tabs, line breaks and backslashes in names as
// three octal digits after a backslash.
QByteArray Unescape(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out.append(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                         (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

// "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": the
// optional fields before the "-" vary in number.
std::optional<MountEntry> ParseLine(QByteArrayView line)
{
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    const auto dash = std::find(fields.begin() + std::min<qsizetype>(6, fields.size()),
                                fields.end(), QByteArray("-"));
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 3)
        return std::nullopt;
    return MountEntry{Unescape(fields[4]), Unescape(*(dash + 1)), Unescape(*(dash + 2))};
}

// udev names a label's link with the bytes it cannot use as "\xHH".
QString DecodeLabel(const QString& name)
{
    const QByteArray raw = QFile::encodeName(name);
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        bool ok = false;
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            const int byte = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(byte));
                i += 3;
            }
        }
        if (!ok)
            out.append(raw[i]);
    }
    return QString::fromUtf8(out);
}

// The labels of the devices below `devices`, by the device each link leads to.
class Labels {
public:
    explicit Labels(const QString& devices) : devices_(devices) {}

    QString Of(const QByteArray& source)
    {
        // Only a device is looked at: a network or FUSE mount's source may
        // be a path on a mount that does not answer.
        const QString device = QFile::decodeName(source);
        if (!device.startsWith(devices_ + QLatin1Char('/')))
            return {};
        const QString node = QFileInfo(device).canonicalFilePath();
        if (node.isEmpty())
            return {};
        if (!links_) {
            links_.emplace();
            QDirIterator it(devices_ + QStringLiteral("/disk/by-label"),
                            QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                const QFileInfo link(it.next());
                links_->emplace_back(link.canonicalFilePath(), DecodeLabel(link.fileName()));
            }
        }
        const auto found = std::find_if(links_->begin(), links_->end(),
                                        [&](const auto& link) { return link.first == node; });
        return found != links_->end() ? found->second : QString();
    }

private:
    QString devices_;
    std::optional<std::vector<std::pair<QString, QString>>> links_;
};

} // namespace

std::vector<Drive> DrivesOfMountTable(QByteArrayView mountinfo, const QString& devices)
{
    std::vector<MountEntry> mounts;
    for (const QByteArray& line : mountinfo.toByteArray().split('\n')) {
        std::optional<MountEntry> entry = ParseLine(line);
        if (!entry)
            continue;
        const auto same = std::find_if(mounts.begin(), mounts.end(), [&](const MountEntry& m) {
            return m.point == entry->point;
        });
        if (same != mounts.end())
            *same = std::move(*entry);
        else
            mounts.push_back(std::move(*entry));
    }

    // The mount points and types decide first; only then is a label looked up.
    Labels labels(QDir::cleanPath(devices));
    std::vector<Drive> drives;
    for (const MountEntry& mount : mounts) {
        const QString point = QFile::decodeName(mount.point);
        if (QFile::encodeName(point) != mount.point || !IsOfferedMount(point, mount.type))
            continue;
        const QString label = labels.Of(mount.source);
        drives.push_back({point, label.isEmpty()
                                     ? point
                                     : point + QStringLiteral(" [") + label + QLatin1Char(']')});
    }
    // A container may hide the root's mount entry; it is there all the same.
    if (std::none_of(drives.begin(), drives.end(),
                     [](const Drive& d) { return d.root == QLatin1String("/"); }))
        drives.push_back({QStringLiteral("/"), QStringLiteral("/")});
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

QByteArray ReadMountTable()
{
    QFile table(QString::fromLatin1(kMountTable));
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
}

MountTableWatch::MountTableWatch() : fd_(::open(kMountTable, O_RDONLY | O_CLOEXEC)) {}

MountTableWatch::~MountTableWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool MountTableWatch::Changed()
{
    if (fd_ < 0)
        return true;
    pollfd watch{fd_, POLLPRI, 0};
    // Asking clears the mark; a failed poll counts as a change.
    return ::poll(&watch, 1, 0) != 0;
}
#endif

} // namespace platform
