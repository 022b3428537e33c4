// libFuzzer target: random bytes as a source file through ConvertToUTF8.
// The target must equal what a small model of the conversion, written here
// on its own, makes of the same bytes, and must hold the target's rules:
// valid UTF-8, no byte-order mark, every CR followed by LF, no empty line.

#include "conversion/fileconverter.h"
#include "platform/files/error.h"
#include "platform/files/files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Windows-1252 from 80 to 9F; the undefined bytes keep their own value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Lines end at CR or CR LF, a lone LF is a character; empty lines vanish,
// every other line is written as UTF-8 and CR LF.
std::string Model(const std::uint8_t* data, std::size_t size)
{
    std::string out, line;
    bool inLine = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b == '\r') {
            if (inLine)
                out += line + "\r\n";
            line.clear();
            inLine = false;
            if (i + 1 < size && data[i + 1] == '\n')
                ++i;
            continue;
        }
        AppendUtf8(line, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t{b});
        inLine = true;
    }
    if (inLine)
        out += line + "\r\n";
    return out;
}

// Well-formed UTF-8 (RFC 3629): no overlong form, no surrogate, nothing
// above U+10FFFF, nothing cut off.
bool ValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t c = 0, min = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3, c = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false; // cut off at the end
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// One folder for the whole run, removed when the fuzzer ends.
struct Folder {
    fs::path path;
    Folder()
    {
        std::string name = (fs::temp_directory_path() / "zf-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) {
            std::perror("convert_fuzz: no temporary folder");
            std::abort();
        }
        path = name;
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const Folder& TheFolder()
{
    static const Folder folder;
    return folder;
}

// Reports a broken rule and ends the run; libFuzzer keeps the input.
[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "convert_fuzz: %s\n", what);
    std::error_code ec;
    fs::remove_all(TheFolder().path, ec);
    std::abort();
}

void CheckRules(const std::string& t)
{
    if (!ValidUtf8(t))
        Fault("the target is not valid UTF-8");
    if (t.rfind("\xEF\xBB\xBF", 0) == 0)
        Fault("the target starts with a byte-order mark");
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))
            Fault("a CR in the target is not followed by LF");
    }
    if (t.rfind("\r\n", 0) == 0 || t.find("\r\n\r\n") != std::string::npos)
        Fault("the target holds an empty line");
    if (!t.empty() && (t.size() < 2 || t.compare(t.size() - 2, 2, "\r\n") != 0))
        Fault("the target's last line has no CR LF");
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& folder = TheFolder().path;
    const fs::path source = folder / "quelle.csv";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            Fault("cannot write the source");
    }
    modToUTF8::strTargetFile = folder / "quelle-utf8.csv";
    try {
        modToUTF8::ConvertToUTF8(source);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "convert_fuzz: Fehler %d: %s\n", e.Number(), e.what());
        Fault("the conversion of a readable source failed");
    }
    if (platform::OpenHandleCount() != 0)
        Fault("the conversion left files open");

    if (ReadAll(source) != std::string(reinterpret_cast<const char*>(data), size))
        Fault("the source changed");
    const std::string target = ReadAll(modToUTF8::strTargetFile);
    CheckRules(target);
    if (target != Model(data, size))
        Fault("the target differs from the model of the conversion");
    return 0;
}
