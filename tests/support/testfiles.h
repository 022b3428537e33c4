#pragma once

// Small helpers for tests that work on real files in a temporary folder.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testfiles {

// A name's length as the system counts it against its limit: UTF-16 units
// on Windows, bytes elsewhere.
inline std::size_t NameUnits(std::string_view utf8)
{
#ifdef _WIN32
    // Every byte but the continuation bytes starts a character; those of
    // four bytes take two units.
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
    }
    return units;
#else
    return utf8.size();
#endif
}

// True under Wine, whose host file system counts a name's bytes, not its
// UTF-16 units, so that a name Windows takes may be refused there.
inline bool UnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The tests keep names as UTF-8 bytes. POSIX takes them as they are; on
// Windows a narrow name would be read in the ANSI code page instead.
inline std::filesystem::path Utf8Path(std::string_view utf8)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

inline std::string Utf8Name(const std::filesystem::path& p)
{
#ifdef _WIN32
    const std::u8string name = p.u8string();
    return std::string(name.begin(), name.end());
#else
    return p.native();
#endif
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("zf-test-" + std::to_string(rd()));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / Utf8Path(name); }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& p, std::string_view bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes a symbolic link; false where the system makes none for this process
// (Windows grants them only to administrators or in developer mode, and the
// MinGW C++ library makes none at all).
inline bool MakeSymlink(const std::filesystem::path& to, const std::filesystem::path& link)
{
    std::error_code ec;
    std::filesystem::create_symlink(to, link, ec);
    return !ec;
}

inline constexpr const char* kNoSymlinks = "the system makes no symbolic links here";

// "61 0D 0A" -> the three bytes.
inline std::string FromHex(std::string_view hex)
{
    std::string bytes;
    std::istringstream in{std::string(hex)};
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    return bytes;
}

// The bytes as "61 0D 0A", for readable failure messages.
inline std::string ToHex(std::string_view bytes)
{
    std::string hex;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        if (!hex.empty())
            hex += ' ';
        hex += buf;
    }
    return hex;
}

// What Listing() shows for a folder holding these names.
inline std::string ListingOf(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += n + "\n";
    return out;
}

// Names of the files in a folder, sorted, hidden ones included.
inline std::string Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        all.push_back(Utf8Name(e.path().filename()));
    return ListingOf(std::move(all));
}

// Test rows (structs with a `name`) print as their name in test listings;
// bring it in with `using testfiles::PrintTo;` beside the rows.
template <class Row>
requires requires(const Row& row)
{
    std::string_view(row.name);
}
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// Turns a test-row name into one GoogleTest accepts.
inline std::string RowName(std::string_view name)
{
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

} // namespace testfiles
