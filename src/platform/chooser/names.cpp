#include "platform/chooser/names.h"

#include "platform/chooser/lookup.h"
#include "platform/chooser/names_os.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// What `name` sorts by, the same on every system and without its collation
// (which on Windows ignores '-'): letters by their base letter in lower case
// ("Ä" as "a", "ß" as "ss"), runs of digits by value (a '0' where the run
// stands, then its length, then its digits without leading zeros), every
// other character by its code.
QString SortKey(const QString& name)
{
    QString key;
    key.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size();) {
        const QChar c = name.at(i);
        if (c.isDigit() && c.unicode() < 0x80) {
            qsizetype end = i;
            while (end < name.size() && name.at(end).isDigit() && name.at(end).unicode() < 0x80)
                ++end;
            qsizetype from = i;
            while (from + 1 < end && name.at(from) == QLatin1Char('0'))
                ++from;
            key += QLatin1Char('0');
            key += QChar(static_cast<char16_t>(std::min<qsizetype>(end - from, 0xFFFF)));
            key += QStringView(name).mid(from, end - from);
            i = end;
            continue;
        }
        if (c == QChar(0x00DF) || c == QChar(0x1E9E)) {
            key += QStringLiteral("ss");
        } else if (c.isLetter() && !c.isSurrogate()) {
            const QString base = QString(c).normalized(QString::NormalizationForm_D);
            key += QString(base.at(0)).toCaseFolded();
        } else {
            key += c;
        }
        ++i;
    }
    return key;
}

} // namespace

namespace {

enum class Kind { Folder, File, Other, Unknown };

// One folder being read on threads of their own: its entries first, then
// the targets of its links, each taken by whichever thread is free, so that
// a link to a mount that does not answer holds up only the thread on it.
struct Reading {
    std::mutex mutex;
    std::vector<std::pair<fs::path, Kind>> entries;
    std::vector<std::size_t> links; // entries that are links, not yet asked
    std::size_t nextLink = 0;
    std::size_t linksDone = 0;
    bool listed = false;        // every entry read
    bool refused = false;       // not read: an earlier reading still waits
    bool started = false;       // its thread runs
    std::uint64_t progress = 0; // moves with each answer
};

Kind KindOf(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory:
        return Kind::Folder;
    case fs::file_type::regular:
        return Kind::File;
    default:
        return Kind::Other;
    }
}

// The entries, by the types the folder's own listing gives (no link is
// followed here).
void ReadEntries(Reading& reading, const fs::path& dir)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (os::IsHidden(name, it->path()))
            continue;
        // The entry's own questions use the type the listing gave where it
        // gave one; symlink_status() would ask again, and for a mount point
        // ask the mount.
        std::error_code typeError;
        const bool link = it->is_symlink(typeError);
        Kind kind = Kind::Unknown;
        if (!typeError && !link)
            kind = it->is_directory(typeError)      ? Kind::Folder
                   : it->is_regular_file(typeError) ? Kind::File
                                                    : Kind::Other;
        if (typeError)
            continue;
        const std::lock_guard lock(reading.mutex);
        if (link)
            reading.links.push_back(reading.entries.size());
        reading.entries.emplace_back(name, kind);
        ++reading.progress;
    }
    {
        const std::lock_guard lock(reading.mutex);
        reading.listed = true;
        ++reading.progress;
    }
    RingAnswerBell();
}

// Asks for the targets of links not yet taken by another thread. A link
// asked about before whose answer is still awaited stays unknown.
void ResolveLinks(Reading& reading, const fs::path& dir)
{
    for (;;) {
        fs::path full;
        std::size_t index = 0;
        {
            const std::lock_guard lock(reading.mutex);
            if (reading.nextLink >= reading.links.size())
                return;
            index = reading.links[reading.nextLink++];
            full = dir / reading.entries[index].first;
        }
        Kind kind = Kind::Unknown;
        AskOnThisThread(PathKey(full), [&] {
            std::error_code ec;
            const fs::file_status target = fs::status(full, ec);
            kind = ec ? Kind::Other : KindOf(target.type());
        });
        {
            const std::lock_guard lock(reading.mutex);
            reading.entries[index].second = kind;
            ++reading.linksDone;
            ++reading.progress;
        }
        RingAnswerBell();
    }
}

// At most this many threads wait on links of one folder that do not answer.
constexpr int kLinkThreads = 4;

// The folder's entries with their kinds, asked on threads of their own;
// none when the folder does not answer. A link whose target has not
// answered is Unknown.
std::vector<std::pair<fs::path, Kind>> ReadFolder(const fs::path& dir)
{
    auto reading = std::make_shared<Reading>();
    // Only the entries are asked as the folder's question: while its links
    // are still being asked, the folder can be read again.
    const bool started = StartQuestionThread([reading, dir] {
        {
            const std::lock_guard lock(reading->mutex);
            reading->started = true;
        }
        if (!AskOnThisThread("list:" + PathKey(dir), [&] { ReadEntries(*reading, dir); })) {
            {
                const std::lock_guard lock(reading->mutex);
                reading->refused = true; // its last reading still waits for an answer
            }
            RingAnswerBell();
            return;
        }
        ResolveLinks(*reading, dir);
    });
    if (!started)
        return {};

    int threads = 1;
    std::uint64_t seen = 0;
    auto moved = std::chrono::steady_clock::now();
    AwaitAnswer(
        [&] {
            const std::lock_guard lock(reading->mutex);
            return reading->refused ||
                   (reading->listed && reading->linksDone == reading->links.size());
        },
        [&] {
            const auto now = std::chrono::steady_clock::now();
            const std::lock_guard lock(reading->mutex);
            // Silence counts from the thread's start: on a busy machine it
            // may take a while to run at all.
            if (reading->progress != seen || !reading->started) {
                seen = reading->progress;
                moved = now;
                return false;
            }
            if (now - moved < kFolderAnswerTime)
                return false;
            if (!reading->listed || reading->nextLink >= reading->links.size() ||
                threads >= kLinkThreads)
                return true;
            // A link holds its thread: another one takes the links after it.
            if (StartQuestionThread([reading, dir] { ResolveLinks(*reading, dir); }))
                ++threads;
            moved = now;
            return false;
        });

    const std::lock_guard lock(reading->mutex);
    if (!reading->listed)
        return {};
    return reading->entries;
}

} // namespace

QStringList ListNames(const QString& folder, NameKind kind, const QStringList& patterns)
{
    std::vector<QRegularExpression> wildcards;
    for (const QString& pattern : patterns)
        wildcards.emplace_back(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));

    QStringList names;
    for (const auto& [name, found] : ReadFolder(fs::path(folder.toStdU16String()))) {
        // A link whose target does not answer is offered as a folder: opening
        // it then fails as for any folder that cannot be entered.
        const bool wanted = kind == NameKind::Folders
                                ? found == Kind::Folder || found == Kind::Unknown
                                : found == Kind::File;
        if (!wanted)
            continue;
        const QString text = os::NameText(name);
        if (text.isEmpty())
            continue;
        if (kind == NameKind::Files && !wildcards.empty() &&
            std::none_of(wildcards.begin(), wildcards.end(),
                         [&](const QRegularExpression& w) { return w.match(text).hasMatch(); }))
            continue;
        names.append(text);
    }

    // Names that sort alike ("Muller", "Müller", "MULLER") in a fixed order:
    // the plain letter first, then by letter case.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    for (QString& name : names)
        keyed.emplace_back(SortKey(name), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (const int by = a.first.compare(b.first); by != 0)
            return by < 0;
        if (const int by = a.second.compare(b.second, Qt::CaseInsensitive); by != 0)
            return by < 0;
        return a.second < b.second;
    });
    names.clear();
    for (auto& [key, name] : keyed)
        names.append(std::move(name));
    return names;
}

QStringList SplitPattern(const QString& pattern)
{
    QStringList parts;
    for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}

} // namespace platform
