// File names on POSIX systems: bytes in the locale's encoding.

#include "platform/chooser/names_os.h"

#include <QByteArray>
#include <QFile>

namespace platform::os {

bool IsHidden(const std::filesystem::path& name, const std::filesystem::path&)
{
    return name.native().starts_with('.');
}

QString NameText(const std::filesystem::path& name)
{
    const QByteArray bytes = QByteArray::fromStdString(name.native());
    const QString text = QFile::decodeName(bytes);
    return QFile::encodeName(text) == bytes ? text : QString();
}

} // namespace platform::os
