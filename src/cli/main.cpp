// zeichenfluss-convert: converts ANSI text and CSV files for a CRM import in
// scripts, naming each target as the program's conversion command does.

#include "cli/commandline.h"
#include "cli/systemhabits.h"
#include "conversion/conversionflow.h"
#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/streamconverter.h"
#include "conversion/targetname.h"
#include "platform/console/console.h"
#include "platform/console/rawstreams.h"
#include "platform/files/error.h"
#include "platform/files/fileid.h"
#include "platform/files/files.h"
#include "platform/files/interrupt.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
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

// Exit statuses, as --help tells them.
enum Status : int {
    kAllConverted = 0,
    kSomeFailed = 1, // also when an output did not arrive
    kWrongCall = 2,
    kSomeSkipped = 3, // none failed, but a guard kept at least one file back
};

// How a run ends early, as --help tells it.
#ifdef _WIN32
#define ZF_ENDED_BY                                                                                \
    "ein Wert ab 128 nach einem Abbruch durch Strg+C, Strg+Untbr, das Schließen\n"                \
    "des Konsolenfensters, das Abmelden oder das Herunterfahren.\n"
#else
#define ZF_ENDED_BY "128 + Nummer des Signals nach einem Abbruch (etwa SIGINT, SIGTERM, SIGHUP).\n"
#endif

void PrintUsage()
{
    (void)Say(stdout,
              "Aufruf: zeichenfluss-convert [OPTION]... DATEI...\n"
              "        zeichenfluss-convert [OPTION]... -o ZIEL DATEI\n"
              "        zeichenfluss-convert -\n"
              "Wandelt jede DATEI (.csv oder .txt, Windows-1252) in UTF-8 ohne BOM um,\n"
              "lässt leere Zeilen weg, beendet jede Zeile mit CR LF und schreibt das\n"
              "Ergebnis neben die Quelle (kunden.csv ergibt kunden-utf8.csv) oder in ZIEL,\n"
              "und gibt den Namen der geschriebenen Datei aus. Die Quelldatei wird nur\n"
              "gelesen. Eine Datei, die mit der Kennung für UTF-16 (BOM FF FE oder FE FF)\n"
              "beginnt, etwa \"Unicode-Text\" aus einer Tabellenkalkulation, wird als UTF-16\n"
              "gelesen; ist sie kein gültiges UTF-16, wird nichts geschrieben. Eine Datei,\n"
              "die bereits UTF-8 zu sein scheint, deren Zeilen nur mit LF (Unix-Format)\n"
              "enden oder die Nullzeichen enthält (wahrscheinlich keine Textdatei),\n"
              "wird übersprungen.\n"
              "Eine Zieldatei, die dieser Aufruf schon geschrieben hat, wird nicht noch\n"
              "einmal überschrieben. Mit - als einziger DATEI wird die Standardeingabe\n"
              "umgewandelt und auf die Standardausgabe geschrieben; dabei wird nichts\n"
              "übersprungen.\n"
              "\n"
              "  -o, --output=ZIEL  das Ergebnis der einen DATEI in ZIEL schreiben;\n"
              "                     mit -o - auf die Standardausgabe\n"
              "  -q, --quiet        die Namen der geschriebenen Dateien nicht ausgeben\n"
              "  -f, --force        auch Dateien umwandeln, die bereits UTF-8 zu sein scheinen,\n"
              "                     nur LF als Zeilenumbruch haben oder Nullzeichen enthalten\n"
              "  -h, --help         diese Hilfe anzeigen\n"
              "  -V, --version      die Version anzeigen\n"
              "      --             alles Weitere sind Dateien, auch was mit - beginnt\n"
              "Kurze Optionen lassen sich zusammenfassen (-qf), lange abkürzen, solange\n"
              "sie eindeutig bleiben (--forc).\n"
              "\n"
              "Rückgabewert: 0 alle Dateien umgewandelt; 1 mindestens eine Datei nicht\n"
              "umgewandelt oder eine Ausgabe ging verloren; 2 falscher Aufruf; 3 keine\n"
              "Datei misslungen, aber mindestens eine übersprungen (etwa weil sie bereits\n"
              "UTF-8 zu sein scheint);\n" ZF_ENDED_BY);
}

// The version in the form GNU programs give it.
void PrintVersion()
{
    (void)Say(stdout, "zeichenfluss-convert (Zeichenfluss) " ZF_VERSION_SHOWN "\n"
                      "Copyright (C) 2026 Talvena Software GmbH\n"
                      "Lizenz: kostenlos für die Anwender des Quellmark Systems; darf unverändert\n"
                      "kopiert und weitergegeben werden.\n"
                      "Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.\n");
}

// A wrong call: one line that says what is wrong, one that points to the help.
int WrongCall(const std::string& what)
{
    (void)Say(stderr, "zeichenfluss-convert: " + what + "\nAufruf: zeichenfluss-convert --help\n");
    return kWrongCall;
}

// Shown when a signal (on Windows a console event) ends the run; the new
// target of that moment is gone.
std::string InterruptedText(std::string_view cause)
{
    return "zeichenfluss-convert: Die Umwandlung wurde durch " + std::string(cause) +
           " abgebrochen. Es bleibt keine unvollständige Zieldatei zurück.\n";
}

// The same for a filter, whose output so far has gone out already.
std::string FilterInterruptedText(std::string_view cause)
{
    return "zeichenfluss-convert: Die Umwandlung wurde durch " + std::string(cause) +
           " abgebrochen.\n";
}

std::string Shown(const fs::path& p)
{
    return platform::ConsoleText(p);
}

// `given`: the file as the user named it; `target`: its target as the user
// would write it, where known.
void ReportFailure(const fs::path& given, const fs::path& target, const platform::Error& e) noexcept
{
    Complain([&] {
        return "zeichenfluss-convert: " +
               modToUTF8::FailureText(e, Shown(given), Shown(target), " ") + "\n";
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

using modToUTF8::Outcome;

// A request told on standard error: a guard's find skips the file.
class CliReport : public modToUTF8::Report {
public:
    CliReport(const fs::path& given, const fs::path& target) : given_(given), target_(target) {}

    bool ConvertAnyway(const std::string& text, bool) override
    {
        Complain([&] { return Skipped(text); });
        return false;
    }
    void Working() override {}
    bool Failed() override
    {
        Reserve::Release();
        ReportFailure(given_, target_, platform::CurrentError());
        return false;
    }
    void Converted(bool onDisk) override
    {
        if (!onDisk)
            Complain([] {
                return "zeichenfluss-convert: Warnung: Die Zieldatei " +
                       Shown(modToUTF8::strTargetFile) + " wurde geschrieben. " +
                       std::string(modToUTF8::kMayNotBeOnDisk) + "\n";
            });
    }

private:
    const fs::path& given_;
    const fs::path& target_;
};

using cli::CommandLine;

// `given` with its file name replaced by `name`: the target beside the
// source, written the way the user wrote the source.
fs::path Beside(const fs::path& given, const fs::path::string_type& name)
{
    const auto& text = given.native();
    return fs::path(text.substr(0, text.size() - given.filename().native().size()) + name);
}

// Converts what `read` gives onto standard output, all of it written out
// before it returns; throws platform::SystemError for a failed write.
void StreamToStandardOutput(const modToUTF8::ReadSome& read)
{
    platform::RawOutput out;
    modToUTF8::ConvertStream(read, [&out](std::span<const std::uint8_t> bytes) {
        if (const std::error_code ec = out.Write(bytes))
            throw platform::SystemError(ec);
    });
    if (const std::error_code ec = out.Flush())
        throw platform::SystemError(ec);
}

// -o -: the file converted onto standard output, its guards asked first
// from the count of its line breaks. What went out before a failure stays
// out.
bool ConvertToStandardOutput(const fs::path& source,
                             const std::function<bool(const modToUTF8::LineBreaks&)>& proceed)
{
    modToUTF8::LineBreaks breaks;
    modToUTF8::CountLines(source, modToUTF8::CountChunked, &breaks);
    if (!proceed(breaks))
        return false;
    platform::UseRawStandardStreams();
    const platform::Handle h = platform::NextFreeHandle();
    platform::OpenBinaryRead(source, h);
    try {
        StreamToStandardOutput([h](std::span<char> into) {
            return platform::ReadBytes(
                h, std::span(reinterpret_cast<std::uint8_t*>(into.data()), into.size()));
        });
    } catch (...) {
        platform::Abandon(h);
        throw;
    }
    platform::Close(h);
    return true;
}

// Converts one file; prints the target (unless quiet) or a German message
// that names the file as the user gave it. Unless `force`, a file that
// seems to be UTF-8 already, whose lines end in LF alone or that holds NUL
// bytes is skipped.
Outcome ConvertOne(const fs::path& arg, const CommandLine& options, Written& written) noexcept
{
    fs::path shown; // the target as the user would write it
    const bool toStandardOutput = options.output && *options.output == fs::path("-");
    try {
        cli::CheckFileName(arg);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            // Refused by the opening itself, with its message for a folder,
            // whatever the folder's name.
            const platform::Handle h = platform::NextFreeHandle();
            platform::OpenTextInput(arg, h);
            platform::Close(h);
        }
        const fs::path full = fs::absolute(arg, ec);
        if (ec) // a deleted working folder: no folder to name it in
            platform::Raise(platform::errPathNotFound);
        const auto folder = full.parent_path().native();
        const auto name = full.filename().native();
        if (toStandardOutput) {
            modToUTF8::strTargetFile.clear();
        } else if (options.output) {
            cli::CheckFileName(*options.output);
            shown = *options.output;
            modToUTF8::strTargetFile = fs::absolute(*options.output, ec);
            if (ec)
                platform::Raise(platform::errPathNotFound);
        } else {
            const auto target = modToUTF8::TargetFileName<fs::path::value_type>(name);
            if (!target) {
                Complain([&] {
                    return "zeichenfluss-convert: " + Shown(arg) + ": " +
                           std::string(modToUTF8::kOnlyCsvAndTxt) + "\n";
                });
                return Outcome::Failed;
            }
            shown = Beside(arg, *target);
            modToUTF8::strTargetFile = modToUTF8::JoinPath<fs::path::value_type>(folder, *target);
        }
        const fs::path source = modToUTF8::JoinPath<fs::path::value_type>(folder, name);
        if (!platform::PathFits(source) ||
            (!toStandardOutput && !platform::PathFits(modToUTF8::strTargetFile)))
            throw platform::Error(platform::errBadFileNameOrNumber, "Der Pfad ist zu lang.");
        if (!toStandardOutput && written.Holds(modToUTF8::strTargetFile))
            throw platform::Error(platform::errFileAlreadyExists,
                                  "Die Zieldatei " + Shown(shown) +
                                      " wurde in diesem Aufruf bereits geschrieben und wird "
                                      "nicht überschrieben.");
        CliReport report(arg, shown);
        const modToUTF8::Outcome outcome = modToUTF8::RunConversion(
            source, Shown(arg), report, !options.force,
            toStandardOutput ? ConvertToStandardOutput : modToUTF8::Conversion());
        if (outcome != modToUTF8::Outcome::Converted)
            return outcome;
    } catch (...) {
        Reserve::Release();
        const platform::Error e = platform::CurrentError();
        ReportFailure(arg, shown, e);
        return Outcome::Failed;
    }
    if (toStandardOutput) // the bytes went out; no name to tell
        return g_outputFailed ? Outcome::Failed : Outcome::Converted;
    written.Add(modToUTF8::strTargetFile);
    if (options.quiet)
        return Outcome::Converted;
    try {
        if (const std::error_code ec = Say(stdout, Shown(shown) + "\n")) {
            const platform::Error e = platform::SystemError(ec);
            Complain([&] {
                return "zeichenfluss-convert: Der Name der Zieldatei " + Shown(shown) +
                       " konnte nicht ausgegeben werden. " +
                       modToUTF8::ErrorLineText(e.Number(), e.what()) + "\n";
            });
            return Outcome::Failed;
        }
    } catch (...) { // converted, but its name could not be put together
        Complain([] {
            return "zeichenfluss-convert: Der Name der Zieldatei konnte nicht ausgegeben "
                   "werden. " +
                   modToUTF8::ErrorLineText(platform::errOutOfMemory,
                                            platform::ErrorText(platform::errOutOfMemory)) +
                   "\n";
        });
        return Outcome::Failed;
    }
    return Outcome::Converted;
}

// The filter: standard input converted onto standard output in one pass.
// Nothing is kept back, since the input cannot be read a second time.
int ConvertStandardInput() noexcept
{
    try {
        platform::UseRawStandardStreams();
        StreamToStandardOutput([](std::span<char> into) {
            std::error_code ec;
            const std::size_t n = platform::ReadStandardInput(into, ec);
            if (ec)
                throw platform::SystemError(ec);
            return n;
        });
    } catch (...) {
        Reserve::Release();
        const platform::Error e = platform::CurrentError();
        Complain([&] {
            return "zeichenfluss-convert: Die Standardeingabe konnte nicht umgewandelt werden. " +
                   modToUTF8::ErrorLineText(e.Number(), e.what()) + "\n";
        });
        return kSomeFailed;
    }
    return g_outputFailed ? kSomeFailed : kAllConverted;
}

int Run(int argc, char** argv)
{
    CommandLine options;
    try {
        options = cli::ReadCommandLine(platform::Arguments(argc, argv));
    } catch (const cli::WrongCall& e) {
        return WrongCall(e.what());
    }
    switch (options.action) {
    case CommandLine::Action::Help:
        PrintUsage();
        return g_outputFailed ? kSomeFailed : kAllConverted;
    case CommandLine::Action::Version:
        PrintVersion();
        return g_outputFailed ? kSomeFailed : kAllConverted;
    case CommandLine::Action::Convert:
        break;
    }
    const auto& files = options.files;
    if (files.front() == fs::path("-")) {
        platform::EndOnInterrupt(FilterInterruptedText);
        return ConvertStandardInput();
    }
    // What went to standard output before an interruption is gone out.
    const bool toStandardOutput = options.output && *options.output == fs::path("-");
    platform::EndOnInterrupt(toStandardOutput ? FilterInterruptedText : InterruptedText);
    Written written(files.size());
    bool failed = false;
    bool skipped = false;
    for (const auto& f : files) {
        const Outcome outcome = ConvertOne(f, options, written);
        failed = failed || outcome == Outcome::Failed;
        skipped = skipped || outcome == Outcome::Skipped;
    }
    if (failed || g_outputFailed)
        return kSomeFailed;
    return skipped ? kSomeSkipped : kAllConverted;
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
        return kSomeFailed;
    }
}
