#pragma once

#include "conversion/linecounter.h"

#include <filesystem>
#include <functional>

namespace modToUTF8 {

// The full path of the target of the latest conversion request; empty at
// start. Written only by the conversion command, read by ConvertToUTF8.
extern std::filesystem::path strTargetFile;

// Converts the ANSI text file `source` into strTargetFile: every non-empty
// line (a line ends at CR or CR LF; a lone LF is a character) as UTF-8
// without byte-order mark, each followed by CR LF. A source that starts with
// a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) is read
// as UTF-16 by the same rules in code units, the mark left out; a surrogate
// without its partner or a last byte that is no whole code unit refuses it
// with errBadFileFormat (321), the byte's offset in the message. The new target is
// written as a file of its own and takes the target's name only when
// complete, so it replaces any file of that name as a whole, hidden ones
// included; until then an old target stays as it was. It is never open to
// more people than the source (see platform::CommitReplacement for its
// rights), and its data is on the disk before it takes the name.
// Requires: no file open in the program (the count closes them all).
// Throws platform::Error (number, German text, the file it is about and,
// for a refused target, whether its folder refuses new files) when a step
// fails; both
// files are closed then, no partial target or temporary file remains, an
// old target and the source are untouched. Refused before anything is
// written: a target that is the source itself or a link to it (75), a
// folder (75), a name longer than its folder takes (52); a source that is
// not a regular file (75). A source that changes between the count and the
// end of the conversion (another file under its name, another length or
// write time, more lines than counted) is refused with kSourceChanged (75)
// before the target is given its name; the bytes of both passes are
// counted and hashed alike, so that a change of the same length shows too.
// `proceed`, where given, is asked with what the count found (the CRs,
// LFs and NULs, the first two bytes), before anything is written; when it says false, nothing is
// written and the result is false. It may take its time (a question to the
// user): a source that changes meanwhile is refused as above. Returns true
// when the target is complete. Also refused before anything is written: a
// target that the file system may take for the source under another
// spelling (letter case), a device, FIFO or socket (75), a folder where the
// new file could not replace the target (70). `onDisk`, where given, tells
// whether the folder's new entry is on the disk too: false means done, but
// a power cut may still lose it.
bool ConvertToUTF8(const std::filesystem::path& source,
                   const std::function<bool(const LineBreaks&)>& proceed = {},
                   bool* onDisk = nullptr);

// Where a test may change the source while it is being converted.
enum class Stage {
    Counted,   // the line breaks are counted, the source not yet reopened
    FirstPass, // the first block (up to kLineBlock bytes) is read and written,
               // or the source found empty
};

// For tests: `hook` is called at each stage of every conversion; an empty
// one (the default) turns that off.
void SetStageHook(std::function<void(Stage)> hook);

} // namespace modToUTF8
