#include "conversion/fileconverter.h"

#include "conversion/lineblock.h"
#include "conversion/linecounter.h"
#include "conversion/messages.h"
#include "conversion/sizes.h"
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
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(strTargetFile, ec)))
        throw platform::Error(platform::errPathFileAccess,
                              "Unter dem Namen der Zieldatei gibt es bereits einen Ordner.");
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

bool FileExists(const std::filesystem::path& path)
{
    return !platform::DirLookup(path).empty();
}

bool ConvertToUTF8(const std::filesystem::path& source,
                   const std::function<bool(const LineBreaks&)>& proceed)
{
    if (platform::SameFile(source, strTargetFile))
        throw platform::Error(platform::errPathFileAccess,
                              "Die Zieldatei ist dieselbe Datei wie die Quelldatei.");
    On(kTarget, CheckTarget);

    // Both passes must see the same file: a change in between would leave
    // the target short of lines or with lines of two versions.
    const platform::FileStamp before = On(kSource, [&] { return platform::StampOf(source); });
    // The CRs bound the lines the conversion may find; the LFs come with
    // them for `proceed`.
    const LineBreaks breaks = On(kSource, [&] { return CountLineBreaks(source); });
    const std::int64_t count = breaks.crs;
    if (proceed && !proceed(breaks))
        return false;
    Reached(Stage::Counted);

    Cleanup open;
    open.source = platform::NextFreeHandle();
    On(kSource, [&] { platform::OpenTextInput(source, open.source); });

    // The old target stays until the new one is complete.
    open.target = platform::NextFreeHandle();
    On(kTarget, [&] { platform::OpenReplacement(strTargetFile, open.target, open.source); });

    // The source goes through in blocks, each encoded in one call: every
    // line as the line encoder gives it, with CR LF, empty lines left out.
    LineState lines;
    bool firstPass = false;
    for (;;) {
        const auto block =
            On(kSource, [&] { return platform::ReadBytesView(open.source, kLineBlock); });
        if (block.empty())
            break;
        const auto room =
            On(kTarget, [&] { return platform::WriteRoom(open.target, LinesRoom(block.size())); });
        std::uint8_t* const end = EncodeLines(lines, block.data(), block.size(), room.data());
        On(kTarget, [&] { platform::WriteBytes(open.target, {room.data(), end}); });
        if (!firstPass) {
            firstPass = true;
            Reached(Stage::FirstPass);
        }
    }
    // count + 1 lines at most: every line but the last ends in a CR.
    const std::int64_t linesSeen = LinesSeen(lines);
    {
        std::uint8_t tail[2];
        On(kTarget, [&] { platform::WriteBytes(open.target, {tail, FinishLines(lines, tail)}); });
    }
    if (!firstPass)
        Reached(Stage::FirstPass);
    // Lines beyond the count, or another file or length than counted: the
    // source changed meanwhile, and the new target goes unnamed.
    if (linesSeen > count + 1 ||
        On(kSource, [&] { return platform::StampOf(open.source); }) != before)
        throw platform::Error(platform::errPathFileAccess, std::string(kSourceChanged));

    On(kSource, [&] { platform::Close(open.source); });
    open.source = 0;
    const platform::Handle target = open.target;
    open.target = 0;
    On(kTarget, [&] { platform::CommitReplacement(target, strTargetFile); });
    return true;
}

} // namespace modToUTF8
