#include "conversion/streamconverter.h"

#include "conversion/lineencoder.h"
#include "conversion/utf8encode.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace modToUTF8 {

namespace {

// Read and encoded in pieces of this many bytes, as the file converter does.
constexpr std::size_t kPiece = 4096;

constexpr std::uint8_t kCrLf[] = {'\r', '\n'};

} // namespace

void ConvertStream(const ReadSome& read, const WriteAll& write)
{
    std::vector<char> in(kPiece);
    std::vector<std::uint8_t> room(EncodeRoom(kPiece));
    bool inLine = false;  // the current line has characters: it will be written
    bool afterCr = false; // the previous piece ended in CR: a LF first is its pair
    for (;;) {
        const std::size_t n = read(in);
        if (n == 0)
            break;
        const char* const bytes = in.data();
        std::size_t i = afterCr && bytes[0] == '\n' ? 1 : 0;
        afterCr = false;
        while (i < n) {
            const char* const cr = std::find(bytes + i, bytes + n, '\r');
            const auto end = static_cast<std::size_t>(cr - bytes);
            if (end > i) {
                write(StringToUTF8(AnsiText{std::string_view(bytes + i, end - i)},
                                   std::span<std::uint8_t>(room)));
                inLine = true;
            }
            if (end == n)
                break;
            if (inLine)
                write(kCrLf);
            inLine = false;
            i = end + 1;
            if (i == n)
                afterCr = true;
            else if (bytes[i] == '\n')
                ++i;
        }
    }
    if (inLine)
        write(kCrLf);
}

} // namespace modToUTF8
