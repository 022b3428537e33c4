#pragma once

// The system's own reading of a folder for the chooser's lists; one file per
// system (folderentries_posix.cpp, folderentries_win32.cpp).

#include <QString>

#include <filesystem>
#include <functional>

namespace platform {

enum class EntryKind { Folder, File, Other, Link };

// Calls `seen` with the name and kind of each entry of `folder` that is not
// hidden, as the folder's own listing gives them: a link is Link, its target
// not asked. Ends at the last entry or the first error; a folder that
// cannot be read gives none. Any length of path.
void ReadFolderEntries(const std::filesystem::path& folder,
                       const std::function<void(std::filesystem::path name, EntryKind kind)>& seen);

// What the link `full` leads to: Folder, File or Other (also when it leads
// nowhere). May wait as long as the target's file system does.
EntryKind KindOfTarget(const std::filesystem::path& full);

// The name as text, or empty where the text would not lead back to it.
QString NameText(const std::filesystem::path& name);

} // namespace platform
