#pragma once

#include <QString>

namespace modToUTF8 {

// The conversion request behind the main window's button: converts the file
// `fileName` of `folder` (as the file list gives them; `index` is the list's
// selection, -1 for none) into its "-utf8" target beside it, under the
// hourglass, and tells the user where the result went. A source that seems
// to be UTF-8 already is converted only when the user says Yes to the
// question, and so is one whose lines end in LF alone. Sets strTargetFile
// for names ending in ".txt" or ".csv" only. Reports every failure in a
// message box that names the file that failed and why; a file that another
// program holds is asked about with Retry and Cancel, and Retry converts
// again. Throws nothing of the conversion's.
void ConvertSelectedFile(int index, const QString& folder, const QString& fileName);

} // namespace modToUTF8
