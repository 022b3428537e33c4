// zeichenfluss-convert: converts ANSI text and CSV files for a CRM import in
// scripts, naming each target as the program's conversion command does.

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/targetname.h"
#include "conversion/utf8check.h"
#include "platform/console/console.h"
#include "platform/files/error.h"
#include "platform/files/interrupt.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void PrintUsage(std::FILE* to)
{
    platform::PrintText(to,
                        "Aufruf: zeichenfluss-convert [--force] DATEI...\n"
                        "Wandelt jede DATEI (.csv oder .txt, Windows-1252) in UTF-8 ohne BOM um,\n"
                        "lässt leere Zeilen weg, beendet jede Zeile mit CR LF und schreibt das\n"
                        "Ergebnis neben die Quelle (kunden.csv ergibt kunden-utf8.csv).\n"
                        "Die Quelldatei wird nur gelesen. Eine Datei, die bereits UTF-8 zu sein\n"
                        "scheint, wird übersprungen.\n"
                        "\n"
                        "  --force    auch Dateien umwandeln, die bereits UTF-8 zu sein scheinen\n"
                        "  --help     diese Hilfe anzeigen\n"
                        "  --version  die Version anzeigen\n"
                        "\n"
                        "Rückgabewert: 0 alle Dateien umgewandelt, 1 mindestens eine Datei nicht,\n"
                        "2 falscher Aufruf, 128 + Nummer des Signals nach einem Abbruch (SIGINT,\n"
                        "SIGTERM, SIGHUP).\n");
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

void ReportFailure(const fs::path& source, int number, const std::string& description)
{
    platform::PrintText(stderr,
                        "zeichenfluss-convert: " + modToUTF8::CannotConvertText(Shown(source)) +
                            " " + modToUTF8::ErrorLineText(number, description) + "\n");
}

// Converts one file; prints the target or a German message. Unless
// `force`, a file that seems to be UTF-8 already is skipped as failed.
bool ConvertOne(const fs::path& arg, bool force)
{
    std::error_code ec;
    fs::path full = fs::absolute(arg, ec);
    if (ec)
        full = arg;
    const auto folder = full.parent_path().native();
    const auto name = full.filename().native();
    const auto target = modToUTF8::TargetFileName<fs::path::value_type>(name);
    if (!target) {
        platform::PrintText(stderr, "zeichenfluss-convert: " + Shown(arg) + ": " +
                                        std::string(modToUTF8::kOnlyCsvAndTxt) + "\n");
        return false;
    }
    modToUTF8::strTargetFile = modToUTF8::JoinPath<fs::path::value_type>(folder, *target);
    const fs::path source = modToUTF8::JoinPath<fs::path::value_type>(folder, name);
    try {
        if (!force && modToUTF8::LooksLikeUTF8(source)) {
            platform::PrintText(
                stderr, "zeichenfluss-convert: " + modToUTF8::AlreadyUTF8Text(Shown(source)) +
                            " Sie wird nicht umgewandelt (--force wandelt sie "
                            "trotzdem um).\n");
            return false;
        }
        modToUTF8::ConvertToUTF8(source);
    } catch (...) {
        const platform::Error e = platform::CurrentError();
        ReportFailure(source, e.Number(), e.what());
        return false;
    }
    platform::PrintText(stdout, Shown(modToUTF8::strTargetFile) + "\n");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    platform::UseUtf8Console();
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
            return 0;
        } else if (!onlyFiles && arg == "--version") {
            platform::PrintText(stdout, "zeichenfluss-convert " ZF_VERSION "\n");
            return 0;
        } else if (!onlyFiles && a.size() > 1 && a[0] == '-') {
            platform::PrintText(stderr,
                                "zeichenfluss-convert: unbekannte Option: " + Shown(arg) + "\n");
            PrintUsage(stderr);
            return 2;
        } else {
            files.push_back(std::move(arg));
        }
    }
    if (files.empty()) {
        platform::PrintText(stderr, "zeichenfluss-convert: keine Datei angegeben\n");
        PrintUsage(stderr);
        return 2;
    }
    bool allConverted = true;
    for (const auto& f : files)
        allConverted = ConvertOne(f, force) && allConverted;
    return allConverted ? 0 : 1;
}
