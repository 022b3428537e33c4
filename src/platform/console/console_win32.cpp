// The console on Windows: arguments from the wide command line, texts to a
// console as wide characters, the standard streams switched to bytes.

#include "platform/console/console.h"
#include "platform/console/console_os.h"
#include "platform/console/rawstreams.h"

#include <algorithm>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace platform {

namespace {

// One read or write never asks for more than the system's calls take.
constexpr std::size_t kMaxCall = 1u << 30;

} // namespace

std::vector<std::filesystem::path> Arguments(int argc, char** argv)
{
    std::vector<std::filesystem::path> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 1; i < count; ++i)
            args.emplace_back(wide[i]);
        LocalFree(wide);
        return args;
    }
    return os::ArgvArguments(argc, argv);
}

void SetUpConsole() noexcept
{
    SetConsoleOutputCP(CP_UTF8);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

std::error_code PrintText(std::FILE* stream, std::string_view text)
{
    // Bytes written to a console are decoded by the C library or the
    // console in a code page of their choosing; wide characters are not.
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) &&
        text.size() < 0x10000000u) {
        const auto size = static_cast<int>(text.size());
        std::wstring wide(static_cast<std::size_t>(
                              MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
                          L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(),
                            static_cast<int>(wide.size()));
        std::fflush(stream);
        DWORD written = 0;
        if (WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
            return {};
    }
    return os::WriteBytes(stream, text);
}

std::string ConsoleText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void UseRawStandardStreams() noexcept
{
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
}

namespace os {

long long ReadSome(char* into, std::size_t size)
{
    return _read(0, into, static_cast<unsigned>(std::min(size, kMaxCall)));
}

long long WriteSome(const std::uint8_t* bytes, std::size_t size)
{
    return _write(1, bytes, static_cast<unsigned>(std::min(size, kMaxCall)));
}

} // namespace os

} // namespace platform
