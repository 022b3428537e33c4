// File names on Windows: UTF-16, hidden by their attributes.

#include "platform/chooser/names_os.h"

#include <windows.h>

namespace platform::os {

bool IsHidden(const std::filesystem::path&, const std::filesystem::path& full)
{
    const DWORD attributes = GetFileAttributesW(full.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

QString NameText(const std::filesystem::path& name)
{
    return QString::fromStdWString(name.native());
}

} // namespace platform::os
