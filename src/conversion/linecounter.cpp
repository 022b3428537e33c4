#include "linecounter.h"

#include "files.h"

#include <algorithm>
#include <string>

namespace modToUTF8 {

namespace {

constexpr std::size_t kChunk = 4096;

std::int64_t CountCR(const std::u16string& buffer, std::size_t n)
{
    return std::count(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), u'\r');
}

std::int64_t ChunkedScan(platform::Handle h)
{
    std::u16string buffer(kChunk, u'\0');
    std::int64_t remaining = platform::LengthOf(h);
    std::int64_t count = 0;
    while (remaining > 0) {
        if (remaining > static_cast<std::int64_t>(kChunk)) {
            remaining -= static_cast<std::int64_t>(kChunk);
        } else {
            buffer.assign(static_cast<std::size_t>(remaining), u'\0'); // the last piece
            remaining = 0;
        }
        const std::size_t got = platform::ReadText(h, buffer);
        count += CountCR(buffer, got);
        if (got < buffer.size())
            break; // the file got shorter since it was measured
    }
    return count;
}

std::int64_t WholeFileSplit(platform::Handle h)
{
    std::u16string text(static_cast<std::size_t>(platform::LengthOf(h)), u'\0');
    text.resize(platform::ReadText(h, text));
    if (text.empty())
        return -1; // an empty text splits into no pieces
    std::int64_t pairs = 0;
    for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos;
         at = text.find(u"\r\n", at + 2))
        ++pairs;
    return pairs;
}

} // namespace

std::int64_t CountLines(std::filesystem::path path, int method)
{
    const platform::Handle h = platform::NextFreeHandle();
    platform::OpenBinaryRead(path, h);
    std::int64_t count = 0;
    try {
        const double sizeTest = static_cast<double>(platform::FileLength(path)) / 1024.0;
        if ((sizeTest < 1024.0 && method == CountAutomatic) || method == CountSplit)
            count = WholeFileSplit(h);
        else
            count = ChunkedScan(h);
    } catch (...) {
        platform::Abandon(h);
        throw;
    }
    platform::Close(h);
    platform::CloseAll();
    return count;
}

} // namespace modToUTF8
