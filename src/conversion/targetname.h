#pragma once

// How a target is named: the source's name with "-utf8" put in front of its
// ".txt" or ".csv" ending. Header-only, for every character type the callers
// keep names in (Qt's UTF-16 text, the system's native path strings).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace modToUTF8 {

namespace detail {

template <class Char> constexpr Char LowerAscii(Char c)
{
    // Only ASCII letters matter: no other character lower-cases to one of
    // ".txt" or ".csv".
    return c >= Char('A') && c <= Char('Z') ? Char(c + ('a' - 'A')) : c;
}

template <class Char> constexpr bool EqualsLower(std::basic_string_view<Char> s, const char* ascii)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (ascii[i] == '\0' || LowerAscii(s[i]) != Char(ascii[i]))
            return false;
    return ascii[s.size()] == '\0';
}

// Every occurrence of `ending` (4 ASCII characters, lower case) in `name`,
// in any letter case, left to right without overlap, replaced by `with`.
template <class Char>
std::basic_string<Char> ReplaceAll(std::basic_string_view<Char> name, const char* ending,
                                   const char* with)
{
    std::basic_string<Char> out;
    out.reserve(name.size() + 16);
    std::size_t i = 0;
    while (i < name.size()) {
        if (i + 4 <= name.size() && EqualsLower(name.substr(i, 4), ending)) {
            for (const char* w = with; *w; ++w)
                out.push_back(Char(*w));
            i += 4;
        } else {
            out.push_back(name[i++]);
        }
    }
    return out;
}

} // namespace detail

// The target's file name for the file name `name` (no folder): when its last
// four characters (the whole name if shorter), lower-cased, are ".txt",
// every ".txt" in any letter case is replaced by "-utf8.txt"; likewise for
// ".csv". Empty when the name ends in neither.
template <class Char>
std::optional<std::basic_string<Char>> TargetFileName(std::basic_string_view<Char> name)
{
    const auto last4 = name.substr(name.size() < 4 ? 0 : name.size() - 4);
    std::optional<std::basic_string<Char>> target;
    if (detail::EqualsLower(last4, ".txt"))
        target = detail::ReplaceAll(name, ".txt", "-utf8.txt");
    if (detail::EqualsLower(last4, ".csv"))
        target = detail::ReplaceAll(name, ".csv", "-utf8.csv");
    return target;
}

// `folder` + separator + `name`, both unchanged: a folder that already ends
// in a separator gets a second one, which the file system takes as one.
template <class Char>
std::basic_string<Char> JoinPath(std::basic_string_view<Char> folder,
                                 std::basic_string_view<Char> name,
                                 Char separator = Char(std::filesystem::path::preferred_separator))
{
    std::basic_string<Char> path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(separator);
    path.append(name);
    return path;
}

} // namespace modToUTF8
