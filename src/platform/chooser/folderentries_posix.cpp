// Reading a folder for the chooser on POSIX systems, through the standard
// library's listing.

#include "platform/chooser/folderentries.h"

#include <QByteArray>
#include <QFile>

#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

EntryKind KindOf(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory:
        return EntryKind::Folder;
    case fs::file_type::regular:
        return EntryKind::File;
    default:
        return EntryKind::Other;
    }
}

} // namespace

void ReadFolderEntries(const fs::path& folder,
                       const std::function<void(fs::path name, EntryKind kind)>& seen)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path name = it->path().filename();
        if (name.native().starts_with('.'))
            continue;
        // The type the listing gave where it gave one; symlink_status()
        // would ask again, and for a mount point ask the mount.
        std::error_code typeError;
        const bool link = it->is_symlink(typeError);
        EntryKind kind = EntryKind::Link;
        if (!typeError && !link)
            kind = it->is_directory(typeError)      ? EntryKind::Folder
                   : it->is_regular_file(typeError) ? EntryKind::File
                                                    : EntryKind::Other;
        if (typeError)
            continue;
        seen(std::move(name), kind);
    }
}

EntryKind KindOfTarget(const fs::path& full)
{
    std::error_code ec;
    const fs::file_status target = fs::status(full, ec);
    return ec ? EntryKind::Other : KindOf(target.type());
}

QString NameText(const fs::path& name)
{
    const QByteArray bytes = QByteArray::fromStdString(name.native());
    const QString text = QFile::decodeName(bytes);
    return QFile::encodeName(text) == bytes ? text : QString();
}

} // namespace platform
