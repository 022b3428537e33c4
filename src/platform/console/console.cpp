/*
 * Gives a console program its arguments as paths, and writes text so that it arrives unchanged.
 * PrintText turns UTF-8 into wide characters when the stream is a Windows console, and otherwise,
 * or when that write fails, sends the bytes through the C stream and reports errors from errno.
 */
#include "platform/console/console.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#include <shellapi.h>
#endif

namespace platform {

std::vector<std::filesystem::path> Arguments(int argc, char** argv)
{
    std::vector<std::filesystem::path> args;
#ifdef _WIN32
    (void)argc, (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        // Entry 0 is the program's name, so the arguments start at 1.
        for (int i = 1; i < count; ++i)
            args.emplace_back(wide[i]);
        LocalFree(wide);
        return args;
    }
#endif
    // On Windows this is reached only when the wide command line could not be split.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

void SetUpConsole() noexcept
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

std::error_code PrintText(std::FILE* stream, std::string_view text)
{
#ifdef _WIN32
    // Bytes written to a console are decoded by the C library or the
    // console in a code page of their choosing; wide characters are not.
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which tells it apart from a file or pipe. The
    // size limit keeps the cast to int below in range.
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) &&
        text.size() < 0x10000000u) {
        const auto size = static_cast<int>(text.size());
        std::wstring wide(static_cast<std::size_t>(
                              MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
                          L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(),
                            static_cast<int>(wide.size()));
        // WriteConsoleW bypasses the C stream, so text still buffered there must go out first to
        // keep its place.
        std::fflush(stream);
        DWORD written = 0;
        if (WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
            return {};
    }
#endif
    // Cleared so that an error left by an earlier call is not reported for this write; EIO stands
    // in when the failure sets none.
    errno = 0;
    const bool out = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                     std::fflush(stream) == 0 && !std::ferror(stream);
    if (out)
        return {};
    const int err = errno != 0 ? errno : EIO;
    std::clearerr(stream); // the next text is tried afresh
    return {err, std::generic_category()};
}

std::string ConsoleText(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

} // namespace platform
