#pragma once

// Reading a folder for the chooser's lists.

#include <QString>
#include <QStringList>

namespace platform {

enum class NameKind { Folders, Files };

// The names of the folders or files in `folder`, sorted as a file manager
// sorts them, the same on every system: letter case aside, umlauts beside
// their base letters, numbers by value, other characters by their code. Hidden entries are left
// out, and so are names that the system's file name encoding cannot give
// back unchanged, since they could not be opened again. Links count as what
// they lead to. `patterns` (Files only) are wildcards matched regardless of
// letter case; none lists every file. Empty for a folder that cannot be
// read. Never waits for a file system that does not answer (see lookup.h):
// a folder silent for kFolderAnswerTime gives none, and a link whose target
// is silent that long is listed among the folders, not the files.
QStringList ListNames(const QString& folder, NameKind kind, const QStringList& patterns = {});

// "*.csv;*.txt" as its wildcards; blanks around each are dropped.
QStringList SplitPattern(const QString& pattern);

} // namespace platform
