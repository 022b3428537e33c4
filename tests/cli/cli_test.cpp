// End-to-end runs of the command-line converter on files in a temporary
// folder.

#include "hostileinput.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using testfiles::Listing;
using testfiles::ListingOf;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::ToHex;
using testfiles::Utf8Name;
using testfiles::Utf8Path;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

#ifdef _WIN32
// `word` as one word of a Windows command line, as the converter's wide
// command line splits it: in double quotes, a backslash doubled only in
// front of a quote.
std::string Quoted(const std::string& word)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// Standard output is in text mode there: every line ends in CR LF.
constexpr const char* kEol = "\r\n";

std::wstring Wide(const std::string& utf8)
{
    return Utf8Path(utf8).native();
}

// The converter sits beside the test, wherever the build folder ends up.
fs::path ConverterPath()
{
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / CONVERTER_NAME;
}

// Runs the wide command line `cmd` in `folder` with its output in files,
// through no shell; the exit status, or -1 when it could not start.
int RunConverter(const std::wstring& cmd, const fs::path& folder, const fs::path& out,
                 const fs::path& err)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const fs::path& p) {
        return CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE outFile = create(out);
    HANDLE errFile = create(err);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outFile;
    si.hStdError = errFile;
    PROCESS_INFORMATION pi{};
    std::wstring line = cmd;
    DWORD status = static_cast<DWORD>(-1);
    if (outFile != INVALID_HANDLE_VALUE && errFile != INVALID_HANDLE_VALUE &&
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                       &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &status);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        const DWORD error = GetLastError();
        ADD_FAILURE() << "cannot start " << ConverterPath() << ": Win32 error " << error;
    }
    CloseHandle(outFile);
    CloseHandle(errFile);
    return static_cast<int>(status);
}
#else
// `word` as one shell word, whatever bytes it holds.
std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

constexpr const char* kEol = "\n";
#endif

struct Outcome {
    int status;
    std::string out, err;
};

class Cli : public testing::Test {
protected:
    // Runs the converter in the temporary folder with `args` (words quoted
    // by Quoted() where needed).
    Outcome Convert(const std::string& args)
    {
        const auto out = fs::temp_directory_path() / (dir.path().filename().string() + ".out");
        const auto err = fs::temp_directory_path() / (dir.path().filename().string() + ".err");
#ifdef _WIN32
        const int status = RunConverter(L"\"" + ConverterPath().native() + L"\" " + Wide(args),
                                        dir.path(), out, err);
#else
        const std::string cmd = "cd '" + dir.path().string() + "' && '" CONVERTER "' " + args +
                                " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(cmd.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
        Outcome r{status, ReadFile(out), ReadFile(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // The full name the converter prints for `name` (with "/" between
    // folders) in the temporary folder.
    std::string Full(std::string name) const
    {
#ifdef _WIN32
        std::replace(name.begin(), name.end(), '/', '\\');
        return Utf8Name(fs::absolute(dir.path())) + "\\" + name;
#else
        return fs::canonical(dir.path()).string() + "/" + name;
#endif
    }

    // The same as a line of standard output.
    std::string Printed(const std::string& name) const
    {
        return Full(name) + kEol;
    }

    TempDir dir;
};

TEST_F(Cli, ConvertsEachFileBesideItselfAndPrintsTheTargets)
{
    WriteFile(dir / "kunden.csv", "M\xFCller;K\xF6ln\r\n\r\nEnde");
    fs::create_directory(dir / "sub");
    WriteFile(dir / "sub" / "Liste.TXT", "\x80 5\r\n");
    const Outcome r = Convert("kunden.csv sub/Liste.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Printed("kunden-utf8.csv") + Printed("sub/Liste-utf8.txt"));
    EXPECT_EQ(ReadFile(dir / "kunden-utf8.csv"), "M\xC3\xBCller;K\xC3\xB6ln\r\nEnde\r\n");
    EXPECT_EQ(ReadFile(dir / "sub" / "Liste-utf8.txt"), "\xE2\x82\xAC 5\r\n");
    EXPECT_EQ(ReadFile(dir / "kunden.csv"), "M\xFCller;K\xF6ln\r\n\r\nEnde");
}

TEST_F(Cli, RefusesOtherEndingsAndGoesOnWithTheRest)
{
    WriteFile(dir / "kunden.txt1", "a");
    WriteFile(dir / "gut.csv", "b");
    const Outcome r = Convert("kunden.txt1 fehlt.csv gut.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kunden.txt1: Nur Dateien mit den Dateiendungen \"csv\" und \"txt\" "
                         "k\xC3\xB6nnen umgewandelt werden."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("fehlt.csv konnte nicht umgewandelt werden. Fehler 53: Datei nicht "
                         "gefunden"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Listing(dir.path()), "gut-utf8.csv\ngut.csv\nkunden.txt1\n");
}

TEST_F(Cli, SkipsUtf8SourcesUnlessForced)
{
    const std::string utf8 = "M\xC3\xBCller\r\n"; // Müller CR LF, as UTF-8
    WriteFile(dir / "schon.csv", utf8);
    WriteFile(dir / "ansi.csv", "M\xFCller\r\n");
    const Outcome skipped = Convert("schon.csv ansi.csv");
    EXPECT_EQ(skipped.status, 1);
    EXPECT_EQ(skipped.err, "zeichenfluss-convert: Die Datei " + Full("schon.csv") +
                               " scheint bereits im UTF-8 Format vorzuliegen. Eine "
                               "erneute Umwandlung w\xC3\xBCrde Umlaute und Sonderzeichen "
                               "verf\xC3\xA4lschen. Sie wird nicht umgewandelt (--force wandelt "
                               "sie trotzdem um)." +
                               kEol);
    EXPECT_EQ(skipped.out, Printed("ansi-utf8.csv"));
    EXPECT_EQ(Listing(dir.path()), "ansi-utf8.csv\nansi.csv\nschon.csv\n");

    const Outcome forced = Convert("schon.csv --force");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(forced.out, Printed("schon-utf8.csv"));
    EXPECT_EQ(ReadFile(dir / "schon-utf8.csv"), "M\xC3\x83\xC2\xBCller\r\n"); // as ANSI: Ã¼
    EXPECT_EQ(ReadFile(dir / "schon.csv"), utf8);
}

// A later name for a target this run wrote, however spelt (twice the same,
// or in other letters where the file system ignores letter case), is
// refused; the first result stays.
TEST_F(Cli, DoesNotWriteATargetOfThisRunAgain)
{
    WriteFile(dir / "kunden.csv", "M\xFCller\r\n");
    const bool caseBlind = fs::exists(dir / "KUNDEN.CSV");
    const Outcome r =
        Convert(std::string("kunden.csv ") + (caseBlind ? "KUNDEN.CSV " : "") + "kunden.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Printed("kunden-utf8.csv"));
    std::string err;
    for (const char* later : {"KUNDEN.CSV", "kunden.csv"}) {
        if (later[0] == 'K' && !caseBlind)
            continue;
        const std::string target = later[0] == 'K' ? "KUNDEN-utf8.csv" : "kunden-utf8.csv";
        err += "zeichenfluss-convert: Die Datei " + Full(later) +
               " konnte nicht umgewandelt werden. Fehler 58: Die Zieldatei " + Full(target) +
               " wurde in diesem Aufruf bereits geschrieben und wird nicht \xC3\xBC"
               "berschrieben." +
               kEol;
    }
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(ReadFile(dir / "kunden-utf8.csv"), "M\xC3\xBCller\r\n");
    EXPECT_EQ(Listing(dir.path()), "kunden-utf8.csv\nkunden.csv\n");
}

struct UsageCase {
    const char* name;
    const char* args;
    int status;
    const char* out; // part of standard output
    const char* err; // part of standard error
};

class Usage : public Cli, public testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, AnswersWithItsStatus)
{
    const Outcome r = Convert(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_NE(r.out.find(GetParam().out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Usage,
    testing::Values(UsageCase{"NoFile", "", 2, "", "keine Datei angegeben"},
                    UsageCase{"UnknownOption", "-x a.csv", 2, "", "unbekannte Option: -x"},
                    UsageCase{"Help", "--help", 0, "Aufruf: zeichenfluss-convert [--force] DATEI",
                              ""},
                    UsageCase{"Version", "--version", 0, "zeichenfluss-convert 1.0.0.0", ""},
                    UsageCase{"DashDashEndsOptions", "-- --help", 1, "", "--help: Nur Dateien"},
                    UsageCase{"ForceAlone", "--force", 2, "", "keine Datei angegeben"},
                    UsageCase{"ForceAfterDashDash", "-- --force", 1, "", "--force: Nur Dateien"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Hostile and unusual input ------------------------------------------

class HostileContent : public Cli, public testing::WithParamInterface<hostileinput::ContentCase> {};

TEST_P(HostileContent, ConvertsByteForByte)
{
    WriteFile(dir / "quelle.csv", GetParam().source);
    const Outcome r = Convert("quelle.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Printed("quelle-utf8.csv"));
    EXPECT_EQ(ToHex(ReadFile(dir / "quelle-utf8.csv")), ToHex(GetParam().target));
    EXPECT_EQ(ReadFile(dir / "quelle.csv"), GetParam().source);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileContent, testing::ValuesIn(hostileinput::Contents()),
                         [](const auto& info) { return info.param.name; });

class HostileName : public Cli, public testing::WithParamInterface<hostileinput::NameCase> {};

TEST_P(HostileName, ConvertsBesideItselfAndPrintsTheTargetAsItIs)
{
    const std::string& file = GetParam().file;
    WriteFile(dir / file, "M\xFCller\r\n\r\nK\xF6ln");
    // A name that starts with "-" is a file only after "--".
    const Outcome r = Convert((file[0] == '-' ? "-- " : "") + Quoted(file));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Printed(GetParam().target));
    EXPECT_EQ(ReadFile(dir / GetParam().target), "M\xC3\xBCller\r\nK\xC3\xB6ln\r\n");
    EXPECT_EQ(Listing(dir.path()), ListingOf({file, GetParam().target}));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileName, testing::ValuesIn(hostileinput::Names()),
                         [](const auto& info) { return info.param.name; });

TEST_F(Cli, LeadingDashNamesAFileThroughItsFolderToo)
{
    WriteFile(dir / "-kunden.csv", "a");
    const Outcome r = Convert("./-kunden.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "-kunden-utf8.csv"), "a\r\n");
}

// Every name length from ".csv" alone up to the longest name the folder
// takes; targets are 5 bytes longer, so the longest names fail. The names
// go to the converter many in a run, those whose target fits apart from
// those whose target is too long.
TEST_F(Cli, ConvertsUpToTheLongestTargetName)
{
    const std::size_t max = hostileinput::NameMax(dir.path());
    const auto trace = [max](const std::string& name) {
        return testing::Message() << "a name of " << name.size() << " bytes, the folder takes "
                                  << max;
    };
    const auto targetOf = [](const std::string& name) {
        return name.substr(0, name.size() - 4) + "-utf8.csv";
    };
    std::vector<std::string> fit, tooLong, all;
    for (std::size_t length = 4; length <= std::min(max, hostileinput::kNameMax); ++length) {
        const std::string name = hostileinput::NameOfLength(length);
        const std::string target = targetOf(name);
        if (testfiles::NameUnits(target) <= max && target.size() > max && testfiles::UnderWine())
            continue; // Windows takes this name, Wine's host file system does not
        WriteFile(dir / name, "a\r\n\r\n\xE4");
        (testfiles::NameUnits(target) > max ? tooLong : fit).push_back(name);
        all.push_back(name);
    }
    // Runs of a few thousand bytes of names: a Windows command line takes 32,767 characters.
    const auto inRuns = [&](const std::vector<std::string>& names, auto check) {
        for (std::size_t i = 0; i < names.size();) {
            std::string args;
            const std::size_t first = i;
            for (; i < names.size() && args.size() < 8000; ++i)
                args += " " + Quoted(names[i]);
            check(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(first),
                                           names.begin() + static_cast<std::ptrdiff_t>(i)),
                  Convert(args));
        }
    };
    inRuns(fit, [&](const std::vector<std::string>& names, const Outcome& r) {
        SCOPED_TRACE(trace(names.front()) << ", up to " << names.back().size() << " bytes");
        std::string printed;
        for (const auto& name : names)
            printed += Printed(targetOf(name));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, printed);
    });
    inRuns(tooLong, [&](const std::vector<std::string>& names, const Outcome& r) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        for (const auto& name : names) {
            SCOPED_TRACE(trace(name));
            EXPECT_NE(r.err.find(Full(name) +
                                 " konnte nicht umgewandelt werden. Fehler 52: Der "
                                 "Name der Zieldatei ist zu lang." +
                                 kEol),
                      std::string::npos)
                << r.err;
        }
    });
    std::vector<std::string> listed = all;
    for (const auto& name : fit) {
        SCOPED_TRACE(trace(name));
        EXPECT_EQ(ReadFile(dir / targetOf(name)), "a\r\n\xC3\xA4\r\n");
        listed.push_back(targetOf(name));
    }
    EXPECT_EQ(Listing(dir.path()), ListingOf(listed)) << "nothing is written for a name too long";
}

} // namespace
