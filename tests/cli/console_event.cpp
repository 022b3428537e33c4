// Windows only: starts a command on this console, sends the console Ctrl+C
// once a file matching a pattern has reached a size, as a user's would
// come, and exits with the command's status. (Wine sends no Ctrl+Break.)
//
//   console_event PATTERN MINSIZE COMMAND...
//
// Prints "gesendet" or "nicht gesendet" (the command ended first) and the
// status to standard error.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The helper stays: the event is for the command.
BOOL WINAPI Ignore(DWORD)
{
    return TRUE;
}

bool Reached(const wchar_t* pattern, long long size)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (static_cast<long long>(found.nFileSizeHigh) << 32 | found.nFileSizeLow) >= size;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    const long long size = std::wcstoll(argv[2], nullptr, 10);
    std::wstring line;
    for (int i = 3; i < argc; ++i)
        line += (i > 3 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    // Ignoring the event only after the start: the command would inherit it.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                        &child))
        return 3;
    SetConsoleCtrlHandler(Ignore, TRUE);
    bool sent = false;
    while (!sent && WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT) {
        if (Reached(argv[1], size))
            sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
        else
            Sleep(1);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    std::fprintf(stderr, "%s, Status %lu\n", sent ? "gesendet" : "nicht gesendet", status);
    return static_cast<int>(status);
}
