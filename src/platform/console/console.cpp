/*
 * Turns argv into paths and writes text to a stream as plain bytes, flushed at once, with any
 * failure returned.
 */
#include "platform/console/console.h"

#include "platform/console/console_os.h"

#include <cerrno>

namespace platform::os {

std::vector<std::filesystem::path> ArgvArguments(int argc, char** argv)
{
    std::vector<std::filesystem::path> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

std::error_code WriteBytes(std::FILE* stream, std::string_view text)
{
    // Cleared so that an earlier call's errno is not returned; a failure that sets none becomes
    // EIO.
    errno = 0;
    const bool out = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                     std::fflush(stream) == 0 && !std::ferror(stream);
    if (out)
        return {};
    const int err = errno != 0 ? errno : EIO;
    std::clearerr(stream); // the next text is tried afresh
    return {err, std::generic_category()};
}

} // namespace platform::os
