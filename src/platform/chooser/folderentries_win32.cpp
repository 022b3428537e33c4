// Reading a folder for the chooser on Windows: FindFirstFileExW on the
// file services' form of the path, which reaches folders of any length
// (the C++ library's listing does not read a folder past 260 characters).

#include "platform/chooser/folderentries.h"

#include "platform/files/files_os.h"

#include <string>

#include <windows.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A reparse point that leads elsewhere, as a link or a mounted folder does;
// other reparse points (cloud placeholders, deduplicated files) are the
// files or folders they stand for.
bool IsLink(const WIN32_FIND_DATAW& found)
{
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
            found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

} // namespace

void ReadFolderEntries(const fs::path& folder,
                       const std::function<void(fs::path name, EntryKind kind)>& seen)
{
    std::wstring pattern = os::SystemPath(folder).native();
    if (pattern.empty())
        return;
    if (pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        const EntryKind kind = IsLink(found) ? EntryKind::Link
                               : (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                   ? EntryKind::Folder
                                   : EntryKind::File;
        seen(fs::path(name), kind);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

EntryKind KindOfTarget(const fs::path& full)
{
    // Opening without access follows the link; a folder needs backup
    // semantics to be opened at all.
    const HANDLE h = CreateFileW(os::SystemPath(full).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return EntryKind::Other;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known)
        return EntryKind::Other;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

QString NameText(const fs::path& name)
{
    return QString::fromStdWString(name.native());
}

} // namespace platform
