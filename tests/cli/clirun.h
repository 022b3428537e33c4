#pragma once

// Runs of the command-line converter in a temporary folder, through no
// shell on Windows, with its standard output and error caught in files.

#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace clirun {

namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::Utf8Name;
using testfiles::Utf8Path;
using testfiles::WriteFile;

#ifdef _WIN32
// `word` as one word of a Windows command line, as the converter's wide
// command line splits it: in double quotes, a backslash doubled only in
// front of a quote.
inline std::string Quoted(const std::string& word)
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
inline constexpr const char* kEol = "\r\n";

inline std::wstring Wide(const std::string& utf8)
{
    return Utf8Path(utf8).native();
}

// The converter sits beside the test, wherever the build folder ends up.
inline fs::path ConverterPath()
{
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / CONVERTER_NAME;
}

// Runs the wide command line `cmd` in `folder` with its output in files and
// its input from the file `in` (none when empty), through no shell; the
// exit status, or -1 when it could not start.
inline int RunConverter(const std::wstring& cmd, const fs::path& folder, const fs::path& out,
                        const fs::path& err, const fs::path& in = {})
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const fs::path& p) {
        return CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE outFile = create(out);
    HANDLE errFile = create(err);
    HANDLE inFile = in.empty() ? GetStdHandle(STD_INPUT_HANDLE)
                               : CreateFileW(in.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inFile;
    si.hStdOutput = outFile;
    si.hStdError = errFile;
    PROCESS_INFORMATION pi{};
    std::wstring line = cmd;
    DWORD status = static_cast<DWORD>(-1);
    // Wine now and then fails to create a process with ERROR_INTERNAL_ERROR
    // while many start at once, before the child has run a single
    // instruction: only that failure is met with a new start, twice at most.
    const auto start = [&] {
        for (int tries = 0;; ++tries) {
            line = cmd;
            if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               folder.c_str(), &si, &pi))
                return true;
            if (GetLastError() != ERROR_INTERNAL_ERROR || tries == 2)
                return false;
            Sleep(50);
        }
    };
    if (outFile != INVALID_HANDLE_VALUE && errFile != INVALID_HANDLE_VALUE && start()) {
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
    if (!in.empty())
        CloseHandle(inFile);
    return static_cast<int>(status);
}
#else
// `word` as one shell word, whatever bytes it holds.
inline std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline constexpr const char* kEol = "\n";
#endif

struct Outcome {
    int status;
    std::string out, err;
};

class Cli : public testing::Test {
protected:
    // Runs the converter in the temporary folder with `args` (words quoted
    // by Quoted() where needed), `input` on its standard input if given.
    Outcome Convert(const std::string& args, const std::optional<std::string>& input = {})
    {
        const auto base = fs::temp_directory_path() / dir.path().filename();
        const fs::path out = base.string() + ".out";
        const fs::path err = base.string() + ".err";
        const fs::path in = input ? fs::path(base.string() + ".in") : fs::path();
        if (input)
            WriteFile(in, *input);
#ifdef _WIN32
        const int status = RunConverter(L"\"" + ConverterPath().native() + L"\" " + Wide(args),
                                        dir.path(), out, err, in);
#else
        const std::string cmd = "cd '" + dir.path().string() + "' && '" CONVERTER "' " + args +
                                " >'" + out.string() + "' 2>'" + err.string() + "'" +
                                (input ? " <'" + in.string() + "'" : std::string());
        const int raw = std::system(cmd.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
        Outcome r{status, ReadFile(out), ReadFile(err)};
        fs::remove(out);
        fs::remove(err);
        if (input)
            fs::remove(in);
        return r;
    }

    // A target as the converter prints it: beside the source as given.
    static std::string Printed(const std::string& name)
    {
        return name + kEol;
    }

    TempDir dir;
};

} // namespace clirun
