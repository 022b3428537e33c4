// The ANSI code page on Windows: the system's, where it has one byte per
// character.

#include "platform/files/codepage.h"

#include <windows.h>

namespace platform {

namespace {

CodePage SystemAnsiCodePage()
{
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1)
        return Windows1252();
    CodePage cp{};
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        wchar_t out = 0;
        if (MultiByteToWideChar(CP_ACP, 0, &in, 1, &out, 1) != 1)
            return Windows1252();
        cp[static_cast<std::size_t>(b)] = static_cast<char16_t>(out);
    }
    return cp;
}

} // namespace

const CodePage& AnsiCodePage() noexcept
{
    static const CodePage cp = SystemAnsiCodePage();
    return cp;
}

} // namespace platform
