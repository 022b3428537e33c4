/*
 * Judges whether two paths may lead to one file, first by the identity the file system gives and
 * then, where letter case may not count, by comparing the spelling, which also serves a target
 * that does not exist yet.
 */
#include "platform/files/fileid.h"

#include "platform/files/casefold.h"

namespace platform {

std::optional<FileId> FileIdOf(const std::filesystem::path& path) noexcept
{
    try {
        return StampOf(path).id;
    } catch (...) {
        return std::nullopt;
    }
}

bool MaySpellSameFile(const std::filesystem::path& source,
                      const std::filesystem::path& target) noexcept
{
    namespace fs = std::filesystem;
    const auto id = FileIdOf(source);
    // The test of id comes first because two empty optionals are equal: two missing files would
    // otherwise pass for one.
    if (id && id == FileIdOf(target))
        return true;
    try {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        if (!MayIgnoreCase(folder))
            return false;
        const auto sourceFolder = FileIdOf(source.has_parent_path() ? source.parent_path() : ".");
        if (sourceFolder && sourceFolder == FileIdOf(folder) &&
            EqualIgnoringCase(source.filename(), target.filename()))
            return true;
        // The folders too may be spelt in other letter cases.
        const auto full = [](const fs::path& p, std::error_code& ec) {
            const fs::path absolute = fs::absolute(p, ec);
            // Made absolute first, as weakly_canonical may leave a path relative when no part of
            // it exists. It resolves the existing part and keeps the rest as written.
            return ec ? fs::path() : fs::weakly_canonical(absolute, ec);
        };
        std::error_code ecSource, ecTarget;
        const fs::path a = full(source, ecSource), b = full(target, ecTarget);
        return !ecSource && !ecTarget && EqualIgnoringCase(a, b);
    } catch (...) {
        return false;
    }
}

} // namespace platform
