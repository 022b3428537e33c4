// zeichenfluss-convert: converts ANSI text and CSV files for a CRM import in
// scripts, naming each target as the program's conversion command does.

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/targetname.h"
#include "conversion/utf8check.h"
#include "platform/console/console.h"
#include "platform/files/error.h"
#include "platform/files/fileid.h"
#include "platform/files/interrupt.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Memory kept back for the messages: given up when memory runs out, so that
// "Nicht genügend Speicher" can still be formed and shown.
class Reserve {
public:
    static void Take() noexcept { block_.reset(new (std::nothrow) char[kSize]); }
    static void Release() noexcept { block_.reset(); }

private:
    static constexpr std::size_t kSize = 64 * 1024;
    static inline std::unique_ptr<char[]> block_;
};

// Set when something written to standard output or error did not arrive:
// the run then ends in status 1, as for a failed file.
bool g_outputFailed = false;

// Writes `text`; a failure is remembered. Returns its error, if any.
std::error_code Say(std::FILE* to, std::string_view text)
{
    const std::error_code ec = platform::PrintText(to, text);
    if (ec)
        g_outputFailed = true;
    return ec;
}

// Writes to standard error what `text()` makes, in memory kept back for it;
// where even that is not enough, the bare message of error 7.
template <class Text> void Complain(Text text) noexcept
{
    Reserve::Release();
    try {
        (void)Say(stderr, text());
    } catch (...) {
        if (std::fputs("zeichenfluss-convert: Fehler 7: Nicht gen\xC3\xBCgend Speicher\n", stderr) <
            0)
            g_outputFailed = true;
    }
    Reserve::Take();
}

void PrintUsage(std::FILE* to)
{
    (void)Say(to, "Aufruf: zeichenfluss-convert [--force] DATEI...\n"
                  "Wandelt jede DATEI (.csv oder .txt, Windows-1252) in UTF-8 ohne BOM um,\n"
                  "lässt leere Zeilen weg, beendet jede Zeile mit CR LF und schreibt das\n"
                  "Ergebnis neben die Quelle (kunden.csv ergibt kunden-utf8.csv).\n"
                  "Die Quelldatei wird nur gelesen. Eine Datei, die bereits UTF-8 zu sein\n"
                  "scheint, wird übersprungen. Eine Zieldatei, die dieser Aufruf schon\n"
                  "geschrieben hat, wird nicht noch einmal überschrieben. Eine Datei mit\n"
                  "Zeilenumbrüchen nur im Unix-Format (LF) wird ebenfalls übersprungen.\n"
                  "\n"
                  "  --force    auch Dateien umwandeln, die bereits UTF-8 zu sein scheinen\n"
                  "             oder nur LF als Zeilenumbruch haben\n"
                  "  --help     diese Hilfe anzeigen\n"
                  "  --version  die Version anzeigen\n"
                  "\n"
                  "Rückgabewert: 0 alle Dateien umgewandelt, 1 mindestens eine Datei nicht\n"
                  "oder eine Ausgabe ging verloren, 2 falscher Aufruf, 128 + Nummer des\n"
                  "Signals nach einem Abbruch (etwa SIGINT, SIGTERM, SIGHUP).\n");
}

// Shown when a signal ends the run; the new target of that moment is gone.
std::string InterruptedText(std::string_view signalName)
{
    return "zeichenfluss-convert: Die Umwandlung wurde durch das Signal " +
           std::string(signalName) +
           " abgebrochen. Es bleibt keine unvollständige Zieldatei zurück.\n";
}

std::string Shown(const fs::path& p)
{
    return platform::ConsoleText(p);
}

void ReportFailure(const fs::path& source, const platform::Error& e) noexcept
{
    Complain([&] {
        return "zeichenfluss-convert: " + modToUTF8::CannotConvertText(Shown(source)) + " " +
               modToUTF8::ErrorLineText(e.Number(), e.what()) + "\n";
    });
}

// The targets this run has written, as the file system tells files apart:
// a name that leads to one of them, however spelt, is not written again.
class Written {
public:
    // Room for `count` targets, so that remembering one needs no memory.
    explicit Written(std::size_t count) { ids_.reserve(count); }

    bool Holds(const fs::path& target) const noexcept
    {
        const auto id = platform::FileIdOf(target);
        return id && std::binary_search(ids_.begin(), ids_.end(), *id);
    }

    void Add(const fs::path& target) noexcept
    {
        const auto id = platform::FileIdOf(target);
        if (!id || ids_.size() == ids_.capacity())
            return;
        ids_.insert(std::lower_bound(ids_.begin(), ids_.end(), *id), *id);
    }

private:
    std::vector<platform::FileId> ids_;
};

// The message for a file that a guard skips: `why`, then what --force does.
std::string Skipped(const std::string& why)
{
    return "zeichenfluss-convert: " + why +
           " Sie wird nicht umgewandelt (--force wandelt sie trotzdem um).\n";
}

// Converts one file; prints the target or a German message. Unless
// `force`, a file that seems to be UTF-8 already, or whose lines end in LF
// alone, is skipped as failed.
// Returns whether the file was converted and its target printed.
bool ConvertOne(const fs::path& arg, bool force, Written& written) noexcept
{
    fs::path source; // its full name, once formed
    try {
        source = arg;
        std::error_code ec;
        const fs::path full = fs::absolute(arg, ec);
        if (ec) // a deleted working folder: no folder to name it in
            platform::Raise(platform::errPathNotFound);
        const auto folder = full.parent_path().native();
        const auto name = full.filename().native();
        const auto target = modToUTF8::TargetFileName<fs::path::value_type>(name);
        if (!target) {
            Complain([&] {
                return "zeichenfluss-convert: " + Shown(arg) + ": " +
                       std::string(modToUTF8::kOnlyCsvAndTxt) + "\n";
            });
            return false;
        }
        modToUTF8::strTargetFile = modToUTF8::JoinPath<fs::path::value_type>(folder, *target);
        source = modToUTF8::JoinPath<fs::path::value_type>(folder, name);
        if (!platform::PathFits(source) || !platform::PathFits(modToUTF8::strTargetFile))
            throw platform::Error(platform::errBadFileNameOrNumber, "Der Pfad ist zu lang.");
        if (written.Holds(modToUTF8::strTargetFile))
            throw platform::Error(platform::errFileAlreadyExists,
                                  "Die Zieldatei " + Shown(modToUTF8::strTargetFile) +
                                      " wurde in diesem Aufruf bereits geschrieben und wird "
                                      "nicht überschrieben.");
        if (!force && modToUTF8::LooksLikeUTF8(source)) {
            Complain([&] { return Skipped(modToUTF8::AlreadyUTF8Text(Shown(source))); });
            return false;
        }
        const bool converted =
            modToUTF8::ConvertToUTF8(source, [force](const modToUTF8::LineBreaks& breaks) {
                return force || !modToUTF8::HasUnixLineEndsOnly(breaks);
            });
        if (!converted) {
            Complain([&] { return Skipped(modToUTF8::UnixLineEndsText(Shown(source))); });
            return false;
        }
    } catch (...) {
        Reserve::Release();
        const platform::Error e = platform::CurrentError();
        ReportFailure(source.empty() ? arg : source, e);
        return false;
    }
    written.Add(modToUTF8::strTargetFile);
    try {
        if (const std::error_code ec = Say(stdout, Shown(modToUTF8::strTargetFile) + "\n")) {
            const platform::Error e = platform::SystemError(ec);
            Complain([&] {
                return "zeichenfluss-convert: Der Name der Zieldatei " +
                       Shown(modToUTF8::strTargetFile) + " konnte nicht ausgegeben werden. " +
                       modToUTF8::ErrorLineText(e.Number(), e.what()) + "\n";
            });
            return false;
        }
    } catch (...) { // converted, but its name could not be put together
        Complain([] {
            return "zeichenfluss-convert: Der Name der Zieldatei konnte nicht ausgegeben "
                   "werden. " +
                   modToUTF8::ErrorLineText(platform::errOutOfMemory,
                                            platform::ErrorText(platform::errOutOfMemory)) +
                   "\n";
        });
        return false;
    }
    return true;
}

int Run(int argc, char** argv)
{
    platform::EndOnInterrupt(InterruptedText);
    std::vector<fs::path> files;
    bool onlyFiles = false;
    bool force = false;
    for (fs::path& arg : platform::Arguments(argc, argv)) {
        const auto& a = arg.native();
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && arg == "--force") {
            force = true;
        } else if (!onlyFiles && arg == "--help") {
            PrintUsage(stdout);
            return g_outputFailed ? 1 : 0;
        } else if (!onlyFiles && arg == "--version") {
            (void)Say(stdout, "zeichenfluss-convert " ZF_VERSION "\n");
            return g_outputFailed ? 1 : 0;
        } else if (!onlyFiles && a.size() > 1 && a[0] == '-') {
            (void)Say(stderr, "zeichenfluss-convert: unbekannte Option: " + Shown(arg) + "\n");
            PrintUsage(stderr);
            return 2;
        } else {
            files.push_back(std::move(arg));
        }
    }
    if (files.empty()) {
        (void)Say(stderr, "zeichenfluss-convert: keine Datei angegeben\n");
        PrintUsage(stderr);
        return 2;
    }
    Written written(files.size());
    bool allConverted = true;
    for (const auto& f : files)
        allConverted = ConvertOne(f, force, written) && allConverted;
    return allConverted && !g_outputFailed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Reserve::Take();
    platform::SetUpConsole();
    try {
        return Run(argc, argv);
    } catch (...) { // out of memory before the first file
        Reserve::Release();
        const platform::Error e = platform::CurrentError();
        Complain([&] {
            return "zeichenfluss-convert: " + modToUTF8::ErrorLineText(e.Number(), e.what()) + "\n";
        });
        return 1;
    }
}
