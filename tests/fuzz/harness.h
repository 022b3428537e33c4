#pragma once

// What the fuzz targets share: a folder for the files of a run, the report
// of a broken rule, and one conversion checked against the model and the
// target's rules.

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/utf8check.h"
#include "platform/files/error.h"
#include "platform/files/files.h"

#include "model.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;

// One folder for the whole run, removed when the fuzzer ends. In memory
// where the system has /dev/shm and TMPDIR names no other place: inputs of
// several MiB are written and read back on every run.
struct Folder {
    fs::path path;
    Folder()
    {
        fs::path base = "/dev/shm";
        std::error_code ec;
        if (std::getenv("TMPDIR") || !fs::is_directory(base, ec))
            base = fs::temp_directory_path();
        std::string name = (base / "zf-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) {
            std::perror("fuzz: no temporary folder");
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

inline const Folder& TheFolder()
{
    static const Folder folder;
    return folder;
}

// Reports a broken rule and ends the run; libFuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::error_code ec;
    fs::remove_all(TheFolder().path, ec);
    std::abort();
}

inline void WriteAll(const fs::path& p, std::string_view bytes)
{
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        Fault("cannot write the source");
}

ZF_UNTRACED inline std::string ReadAll(const fs::path& p)
{
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (ec || !f)
        Fault("cannot read back a file");
    std::string bytes(size + 1, '\0'); // one more, to see the end
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    if (std::ferror(f) || bytes.size() != size)
        Fault("cannot read back a file");
    std::fclose(f);
    return bytes;
}

ZF_UNTRACED inline void CheckRules(std::string_view t)
{
    if (!ValidUtf8(t))
        Fault("the target is not valid UTF-8");
    if (t.starts_with("\xEF\xBB\xBF"))
        Fault("the target starts with a byte-order mark");
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\r')
            continue;
        if (i + 1 == t.size() || t[i + 1] != '\n')
            Fault("a CR in the target is not followed by LF");
        if (i == 0 || (i >= 2 && t[i - 2] == '\r' && t[i - 1] == '\n'))
            Fault("the target holds an empty line");
    }
    if (!t.empty() && !t.ends_with("\r\n"))
        Fault("the target's last line has no CR LF");
}

// Writes `source` as a file of the run's folder, converts it and checks the
// target; returns the file's path for further checks.
inline fs::path CheckConversion(std::string_view source)
{
    const fs::path& folder = TheFolder().path;
    const fs::path path = folder / "quelle.csv";
    WriteAll(path, source);
    modToUTF8::strTargetFile = folder / "quelle-utf8.csv";
    // A UTF-16 source that cannot be decoded is refused, and the target of
    // the run before stays as it was.
    const bool le = source.starts_with("\xFF\xFE"), be = source.starts_with("\xFE\xFF");
    const Utf16Decoded utf16 = le || be ? DecodeUtf16Model(source, be) : Utf16Decoded{};
    if (utf16.fault) {
        std::error_code ec;
        const bool had = fs::exists(modToUTF8::strTargetFile, ec);
        const std::string old = had ? ReadAll(modToUTF8::strTargetFile) : std::string();
        try {
            modToUTF8::ConvertToUTF8(path);
            Fault("a source of faulty UTF-16 was converted");
        } catch (const platform::Error& e) {
            if (e.Number() != platform::errBadFileFormat ||
                e.what() != modToUTF8::BadUtf16Text(utf16.oddLength, utf16.faultAt) +
                                std::string(modToUTF8::kNothingWritten)) {
                std::fprintf(stderr, "%s: Fehler %d: %s\n", program_invocation_short_name,
                             e.Number(), e.what());
                Fault("faulty UTF-16 refused with the wrong message");
            }
        }
        if (platform::OpenHandleCount() != 0)
            Fault("the conversion left files open");
        if (fs::exists(modToUTF8::strTargetFile, ec) != had ||
            (had && ReadAll(modToUTF8::strTargetFile) != old))
            Fault("a refused conversion changed the old target");
        if (ReadAll(path) != source)
            Fault("the source changed");
        return path;
    }
    try {
        modToUTF8::ConvertToUTF8(path);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "%s: Fehler %d: %s\n", program_invocation_short_name, e.Number(),
                     e.what());
        Fault("the conversion of a readable source failed");
    }
    if (platform::OpenHandleCount() != 0)
        Fault("the conversion left files open");

    if (ReadAll(path) != source)
        Fault("the source changed");
    const std::string target = ReadAll(modToUTF8::strTargetFile);
    CheckRules(target);
    const std::string model =
        le || be ? TextModel(utf16.text)
                 : Model(reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
    if (target != model) {
        std::size_t at = 0;
        while (at < target.size() && at < model.size() && target[at] == model[at])
            ++at;
        std::fprintf(stderr,
                     "%s: source of %zu bytes, target of %zu bytes, model's of %zu; first "
                     "difference at byte %zu\n",
                     program_invocation_short_name, source.size(), target.size(), model.size(), at);
        Fault("the target differs from the model of the conversion");
    }
    return path;
}

// The check for sources that are UTF-8 already must agree with its model.
inline void CheckUtf8Check(const fs::path& path, std::string_view source)
{
    bool utf8 = false;
    try {
        utf8 = modToUTF8::LooksLikeUTF8(path);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "%s: Fehler %d: %s\n", program_invocation_short_name, e.Number(),
                     e.what());
        Fault("the UTF-8 check of a readable source failed");
    }
    if (utf8 != LooksLikeUtf8Model(source))
        Fault(utf8 ? "the UTF-8 check takes a source for UTF-8 that is not"
                   : "the UTF-8 check misses a source that is UTF-8");
    if (platform::OpenHandleCount() != 0)
        Fault("the UTF-8 check left files open");
}

} // namespace fuzz
