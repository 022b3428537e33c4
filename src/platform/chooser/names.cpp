#include "platform/chooser/names.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

bool IsHidden(const fs::path& name, const fs::path& full)
{
#ifdef _WIN32
    (void)name;
    const DWORD attributes = GetFileAttributesW(full.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    (void)full;
    return name.native().starts_with('.');
#endif
}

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

// The name as text, or empty where the text would not lead back to it.
QString NameText(const fs::path& name)
{
#ifdef _WIN32
    return QString::fromStdWString(name.native());
#else
    const QByteArray bytes = QByteArray::fromStdString(name.native());
    const QString text = QFile::decodeName(bytes);
    return QFile::encodeName(text) == bytes ? text : QString();
#endif
}

} // namespace

QStringList ListNames(const QString& folder, NameKind kind, const QStringList& patterns)
{
    std::vector<QRegularExpression> wildcards;
    for (const QString& pattern : patterns)
        wildcards.emplace_back(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));

    QStringList names;
    std::error_code ec;
    const fs::path dir(folder.toStdU16String());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (IsHidden(name, it->path()))
            continue;
        std::error_code typeError;
        const bool wanted = kind == NameKind::Folders ? it->is_directory(typeError)
                                                      : it->is_regular_file(typeError);
        if (!wanted || typeError)
            continue;
        const QString text = NameText(name);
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
