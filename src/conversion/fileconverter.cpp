#include "conversion/fileconverter.h"

#include "conversion/lineblock.h"
#include "conversion/linecounter.h"
#include "conversion/messages.h"
#include "conversion/sizes.h"
#include "conversion/utf16lines.h"
#include "platform/files/files.h"

#include <string>
#include <utility>

namespace modToUTF8 {

std::filesystem::path strTargetFile;

namespace {

std::function<void(Stage)> g_stageHook;

void Reached(Stage stage)
{
    if (g_stageHook)
        g_stageHook(stage);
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
    // A link is replaced, not followed: its kind is its own.
    std::error_code ec;
    const auto kind = std::filesystem::symlink_status(strTargetFile, ec).type();
    if (kind == std::filesystem::file_type::directory)
        throw platform::Error(platform::errPathFileAccess,
                              "Unter dem Namen der Zieldatei gibt es bereits einen Ordner.");
    // A device or FIFO replaced by a file would keep what others send there.
    const char* what = nullptr;
    switch (kind) {
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        what = "ein Gerät";
        break;
    case std::filesystem::file_type::fifo:
        what = "eine benannte Pipe (FIFO)";
        break;
    case std::filesystem::file_type::socket:
        what = "ein Socket";
        break;
    default:
        return;
    }
    const auto name = strTargetFile.u8string();
    throw platform::Error(
        platform::errPathFileAccess,
        TargetNotAFileText(
            std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), what));
}

// Runs one step on the source or the target: a failure it throws says which
// file it is about, and a refused target whether its folder or its medium
// refuses it.
template <class Step> decltype(auto) On(platform::Subject file, Step&& step)
{
    try {
        return std::forward<Step>(step)();
    } catch (platform::Error& e) {
        if (e.About() == platform::Subject::Unknown)
            e.SetAbout(file);
        if (file == platform::Subject::Target && e.Why() == platform::Cause::Denied)
            if (const auto why = platform::FolderRefusal(strTargetFile.parent_path());
                why != platform::Cause::Other)
                e.SetWhy(why);
        throw;
    }
}

constexpr auto kSource = platform::Subject::Source;
constexpr auto kTarget = platform::Subject::Target;

} // namespace

void SetStageHook(std::function<void(Stage)> hook)
{
    g_stageHook = std::move(hook);
}

bool ConvertToUTF8(const std::filesystem::path& source,
                   const std::function<bool(const LineBreaks&)>& proceed, bool* onDisk)
{
    // Also under another spelling that the file system takes for the same
    // name: renaming onto it would replace the source.
    if (platform::MaySpellSameFile(source, strTargetFile))
        throw platform::Error(platform::errPathFileAccess,
                              "Die Zieldatei ist dieselbe Datei wie die Quelldatei.");
    On(kTarget, CheckTarget);

    // Both passes must see the same file: a change in between would leave
    // the target short of lines or with lines of two versions.
    const platform::FileStamp before = On(kSource, [&] { return platform::StampOf(source); });
    // The CRs bound the lines the conversion may find; the LFs come with
    // them for `proceed`.
    LineBreaks breaks;
    const std::int64_t count =
        On(kSource, [&] { return CountLines(source, CountChunked, &breaks); });
    if (proceed && !proceed(breaks))
        return false;
    Reached(Stage::Counted);

    Cleanup open;
    open.source = platform::NextFreeHandle();
    On(kSource, [&] { platform::OpenTextInput(source, open.source); });

    // The old target stays until the new one is complete.
    open.target = platform::NextFreeHandle();
    On(kTarget, [&] { platform::OpenReplacement(strTargetFile, open.target, open.source); });

    // The source goes through in blocks, each encoded in one call of
    // StringToUTF8: every line with CR LF, empty lines left out.
    // A source that starts with a UTF-16 byte-order mark is UTF-16. What
    // this pass reads is counted and hashed as the count did.
    const TextForm form = FormOf(breaks.first[0], breaks.first[1]);
    LineState lines;
    Utf16State units(form);
    LineBreaks seen;
    bool firstPass = false;
    for (;;) {
        const auto block =
            On(kSource, [&] { return platform::ReadBytesView(open.source, kLineBlock); });
        if (block.empty())
            break;
        seen += CountBreaksAt(seen.bytes, block);
        std::uint8_t* end = nullptr;
        if (form == TextForm::Ansi) {
            const auto room = On(
                kTarget, [&] { return platform::WriteRoom(open.target, LinesRoom(block.size())); });
            end = StringToUTF8(lines, block.data(), block.size(), room.data());
            On(kTarget, [&] { platform::WriteBytes(open.target, {room.data(), end}); });
        } else {
            const auto room = On(kTarget, [&] {
                return platform::WriteRoom(open.target, Utf16LinesRoom(block.size()));
            });
            end = EncodeUtf16Lines(units, block.data(), block.size(), room.data());
            On(kTarget, [&] { platform::WriteBytes(open.target, {room.data(), end}); });
            if (units.fault != Utf16Fault::None)
                break;
        }
        if (!firstPass) {
            firstPass = true;
            Reached(Stage::FirstPass);
        }
    }
    {
        std::uint8_t tail[2];
        On(kTarget, [&] {
            platform::WriteBytes(open.target,
                                 {tail, form == TextForm::Ansi ? FinishLines(lines, tail)
                                                               : FinishUtf16Lines(units, tail)});
        });
    }
    // count + 1 lines at most: every line but the last ends in a CR.
    const std::int64_t linesSeen = form == TextForm::Ansi ? LinesSeen(lines) : LinesSeen(units);
    if (!firstPass)
        Reached(Stage::FirstPass);
    // Lines beyond the count, other bytes than counted, or another file or
    // length: the source changed meanwhile, and the new target goes
    // unnamed. A lone surrogate stops the pass where it is found, before
    // the end that the comparison needs; the fault is told then.
    const bool whole = units.fault == Utf16Fault::None || units.fault == Utf16Fault::OddLength;
    if (whole && (linesSeen > count + 1 || seen != breaks ||
                  On(kSource, [&] { return platform::StampOf(open.source); }) != before))
        throw platform::Error(platform::errPathFileAccess, std::string(kSourceChanged));
    if (units.fault != Utf16Fault::None)
        throw platform::Error(platform::errBadFileFormat,
                              BadUtf16Text(units.fault == Utf16Fault::OddLength, units.faultAt) +
                                  std::string(kNothingWritten));

    On(kSource, [&] { platform::Close(open.source); });
    open.source = 0;
    const platform::Handle target = open.target;
    open.target = 0;
    const bool synced =
        On(kTarget, [&] { return platform::CommitReplacement(target, strTargetFile); });
    if (onDisk)
        *onDisk = synced;
    return true;
}

} // namespace modToUTF8
