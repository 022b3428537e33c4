#include "platform/chooser/names.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>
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

    QCollator order{QLocale(QLocale::German, QLocale::Germany)};
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int by = order.compare(a, b);
        return by != 0 ? by < 0 : a < b; // "a.csv" and "A.csv" in a fixed order
    });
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
