#include "codepage.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

constexpr CodePage MakeWindows1252()
{
    CodePage cp{};
    for (unsigned b = 0; b < 256; ++b)
        cp[b] = static_cast<char16_t>(b);
    constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
    };
    for (unsigned i = 0; i < 32; ++i)
        cp[0x80 + i] = high[i];
    return cp;
}

constexpr CodePage kWindows1252 = MakeWindows1252();

#ifdef _WIN32
CodePage SystemAnsiCodePage()
{
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1)
        return kWindows1252;
    CodePage cp{};
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        wchar_t out = 0;
        if (MultiByteToWideChar(CP_ACP, 0, &in, 1, &out, 1) != 1)
            return kWindows1252;
        cp[static_cast<std::size_t>(b)] = static_cast<char16_t>(out);
    }
    return cp;
}
#endif

} // namespace

const CodePage& Windows1252() noexcept
{
    return kWindows1252;
}

const CodePage& AnsiCodePage() noexcept
{
#ifdef _WIN32
    static const CodePage cp = SystemAnsiCodePage();
    return cp;
#else
    return kWindows1252;
#endif
}

void DecodeAnsi(const std::uint8_t* in, std::size_t n, char16_t* out) noexcept
{
    const CodePage& cp = AnsiCodePage();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII bytes widen without the table; the compiler
        // vectorises this loop.
        std::size_t run = i;
        while (run + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, in + run, 8);
            if (word & 0x8080808080808080ull)
                break;
            run += 8;
        }
        for (; i < run; ++i)
            out[i] = in[i];
        const std::size_t stop = run + 8 < n ? run + 8 : n;
        for (; i < stop; ++i)
            out[i] = cp[in[i]];
    }
}

} // namespace platform
