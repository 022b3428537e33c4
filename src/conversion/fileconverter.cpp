#include "conversion/fileconverter.h"

#include "conversion/linecounter.h"
#include "conversion/lineencoder.h"
#include "platform/files/files.h"

#include <string>

namespace modToUTF8 {

std::filesystem::path strTargetFile;

namespace {

// Lines are read and encoded in pieces of this many characters, so that a
// file without CR (one line, however large) needs no more memory than this.
constexpr std::size_t kPiece = 4096;

void Encode(platform::Handle target, const std::string& text, ByteArray& bytes)
{
    StringToUTF8(AnsiText{text}, bytes);
    platform::WriteBytes(target, bytes);
}

// Closes what a failed conversion left open and removes its partial target.
struct Cleanup {
    platform::Handle source = 0;
    platform::Handle target = 0;
    std::filesystem::path temp;
    bool done = false;

    ~Cleanup()
    {
        if (done)
            return;
        platform::Abandon(source);
        platform::Abandon(target);
        if (!temp.empty()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
        }
    }
};

} // namespace

bool FileExists(const std::filesystem::path& path)
{
    return !platform::DirLookup(path).empty();
}

void ConvertToUTF8(const std::filesystem::path& source)
{
    if (platform::SameFile(source, strTargetFile))
        throw platform::Error(platform::errPathFileAccess,
                              "Die Zieldatei ist dieselbe Datei wie die Quelldatei.");

    const std::int64_t count = CountLines(source, CountChunked);

    Cleanup open;
    open.source = platform::NextFreeHandle();
    platform::OpenTextInput(source, open.source);

    if (FileExists(strTargetFile))
        platform::RemoveFile(strTargetFile);

    open.target = platform::NextFreeHandle();
    open.temp = platform::OpenTempBeside(strTargetFile, open.target);

    // count + 1 passes reach the end: every line but the last ends in a CR.
    std::string line; // the line's characters as their ANSI bytes
    ByteArray bytes;
    for (std::int64_t pass = 0; pass <= count; ++pass) {
        if (platform::AtEnd(open.source))
            continue;
        bool ended = platform::ReadLinePart(open.source, line, kPiece);
        if (line.empty())
            continue;
        while (!ended) {
            Encode(open.target, line, bytes);
            ended = platform::ReadLinePart(open.source, line, kPiece);
        }
        line += "\r\n";
        Encode(open.target, line, bytes);
    }

    platform::Close(open.source);
    open.source = 0;
    platform::Close(open.target);
    open.target = 0;
    platform::ReplaceFile(open.temp, strTargetFile);
    open.done = true;
}

} // namespace modToUTF8
