#pragma once

#include <filesystem>

namespace modToUTF8 {

// The full path of the target of the latest conversion request; empty at
// start. Written only by the conversion command, read by ConvertToUTF8.
extern std::filesystem::path strTargetFile;

// Converts the ANSI text file `source` into strTargetFile: every non-empty
// line (a line ends at CR or CR LF; a lone LF is a character) as UTF-8
// without byte-order mark, each followed by CR LF. The new target is
// written as a file of its own and takes the target's name only when
// complete, so it replaces any file of that name as a whole, hidden ones
// included; until then an old target stays as it was. It is never open to
// more people than the source (see platform::CommitReplacement for its
// rights), and its data is on the disk before it takes the name.
// Requires: no file open in the program (the count closes them all).
// Throws platform::Error (number and German text) when a step fails; both
// files are closed then, no partial target or temporary file remains, an
// old target and the source are untouched. Refused before anything is
// written: a target that is the source itself or a link to it (75), a
// folder (75), a name longer than its folder takes (52); a source that is
// not a regular file (75).
void ConvertToUTF8(const std::filesystem::path& source);

// True when a directory lookup of `path` finds an ordinary file: neither
// hidden nor a system file nor a folder. Throws platform::Error only where
// the lookup itself is refused.
bool FileExists(const std::filesystem::path& path);

} // namespace modToUTF8
