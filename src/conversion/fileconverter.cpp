#include "conversion/fileconverter.h"

#include "conversion/linecounter.h"
#include "conversion/lineencoder.h"
#include "conversion/messages.h"
#include "conversion/sizes.h"
#include "platform/files/files.h"

#include <cstring>
#include <string>

namespace modToUTF8 {

std::filesystem::path strTargetFile;

namespace {

std::function<void(Stage)> g_stageHook;

void Reached(Stage stage)
{
    if (g_stageHook)
        g_stageHook(stage);
}

// Encodes `text` straight into the target's write buffer and writes it
// from there.
void Encode(platform::Handle target, AnsiText text)
{
    const auto room = platform::WriteRoom(target, EncodeRoom(text.bytes.size()));
    platform::WriteBytes(target, StringToUTF8(text, room));
}

// Reads one line of `source` and writes it, if it is not empty, with CR LF
// behind it. The line's characters stay as their ANSI bytes, viewed in the
// source's buffer; where the source has CR LF right behind them, the line
// with CR LF appended is those bytes, else it is put together in `line`.
void ConvertLine(platform::Handle source, platform::Handle target, std::string& line)
{
    if (platform::AtEnd(source))
        return;
    AnsiText part;
    bool ended = platform::ReadLineView(source, part, kLinePiece);
    if (part.bytes.empty())
        return;
    while (!ended) {
        Encode(target, part);
        ended = platform::ReadLineView(source, part, kLinePiece);
    }
    const char* const bytes = part.bytes.data();
    const std::size_t n = part.bytes.size();
    if (n > 0 && std::memcmp(bytes + n, "\r\n", 2) == 0) {
        Encode(target, AnsiText{{bytes, n + 2}});
    } else {
        line.assign(bytes, n);
        line += "\r\n";
        Encode(target, AnsiText{line});
    }
}

// Closes what a failed conversion left open; abandoning the target drops
// the new file, so the old target stays as it was.
struct Cleanup {
    platform::Handle source = 0;
    platform::Handle target = 0;

    ~Cleanup()
    {
        platform::Abandon(source);
        platform::Abandon(target);
    }
};

// Refuses, before anything is written, a target that could not be written
// in the end.
void CheckTarget()
{
    if (!platform::NameFits(strTargetFile))
        throw platform::Error(platform::errBadFileNameOrNumber,
                              "Der Name der Zieldatei ist zu lang.");
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(strTargetFile, ec)))
        throw platform::Error(platform::errPathFileAccess,
                              "Unter dem Namen der Zieldatei gibt es bereits einen Ordner.");
}

} // namespace

void SetStageHook(std::function<void(Stage)> hook)
{
    g_stageHook = std::move(hook);
}

bool FileExists(const std::filesystem::path& path)
{
    return !platform::DirLookup(path).empty();
}

void ConvertToUTF8(const std::filesystem::path& source)
{
    if (platform::SameFile(source, strTargetFile))
        throw platform::Error(platform::errPathFileAccess,
                              "Die Zieldatei ist dieselbe Datei wie die Quelldatei.");
    CheckTarget();

    // Both passes must see the same file: a change in between would leave
    // the target short of lines or with lines of two versions.
    const platform::FileStamp before = platform::StampOf(source);
    const std::int64_t count = CountLines(source, CountChunked);
    Reached(Stage::Counted);

    Cleanup open;
    open.source = platform::NextFreeHandle();
    platform::OpenTextInput(source, open.source);

    // The old target stays until the new one is complete.
    open.target = platform::NextFreeHandle();
    platform::OpenReplacement(strTargetFile, open.target, open.source);

    // count + 1 passes reach the end: every line but the last ends in a CR.
    std::string line;
    for (std::int64_t pass = 0; pass <= count; ++pass) {
        ConvertLine(open.source, open.target, line);
        if (pass == 0)
            Reached(Stage::FirstPass);
    }
    // Lines beyond the count, or another file or length than counted: the
    // source changed meanwhile, and the new target goes unnamed.
    if (!platform::AtEnd(open.source) || platform::StampOf(open.source) != before)
        throw platform::Error(platform::errPathFileAccess, std::string(kSourceChanged));

    platform::Close(open.source);
    open.source = 0;
    const platform::Handle target = open.target;
    open.target = 0;
    platform::CommitReplacement(target, strTargetFile);
}

} // namespace modToUTF8
