/*
 * Compares paths by code point, each folded through a binary search in kFolds, which therefore has
 * to stay sorted by `from`.
 */
#include "platform/files/casefold.h"

#include "platform/files/casefold_table.h"

#include <algorithm>
#include <string>

namespace platform {

char32_t SimpleCaseFold(char32_t c) noexcept
{
    using casefold::Fold;
    const auto* const end = std::end(casefold::kFolds);
    const auto* const at = std::lower_bound(std::begin(casefold::kFolds), end, c,
                                            [](const Fold& f, char32_t v) { return f.from < v; });
    // lower_bound stops at the first entry not below `c`, which may be another character's or the
    // end.
    return at != end && at->from == c ? static_cast<char32_t>(at->to) : c;
}

bool EqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b) noexcept
{
    // Also makes a name that cannot be decoded equal to itself.
    if (a.native() == b.native())
        return true;
    try {
        const std::u32string x = a.u32string(), y = b.u32string();
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](char32_t p, char32_t q) {
            return SimpleCaseFold(p) == SimpleCaseFold(q);
        });
    } catch (...) {
        return false; // no valid Unicode: equal only byte for byte
    }
}

} // namespace platform
