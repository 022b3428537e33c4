// The plain kernel, for every processor and code page: ASCII eight bytes
// at a time, every other byte through the table. The other kernels hand it
// the bytes behind their last whole block.

#include "conversion/utf8encode_kernels.h"
#include "conversion/utf8encode_shared.h"

#include <bit>
#include <cstring>

namespace modToUTF8::encode::plain {

std::uint8_t* EncodeAnsi(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept
{
    const AnsiTables& t = Tables();
    const std::uint8_t* const end = in + n;
    while (end - in >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        const std::uint64_t high = word & 0x8080808080808080u;
        std::memcpy(out, &word, 8); // ASCII bytes stay as they are
        if (high == 0) {
            in += 8;
            out += 8;
            continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
            // Those in front of the first high byte are in place.
            if (const auto k = static_cast<unsigned>(std::countr_zero(high)) / 8; k > 0) {
                in += k;
                out = Put(t, *in++, out + k);
                continue;
            }
        }
        for (const std::uint8_t* stop = in + 8; in < stop; ++in) // dense, or big-endian
            out = Put(t, *in, out);
    }
    // An ASCII tail of a text of eight bytes or more: the text's last eight
    // read at once, the tail's bytes shifted down and stored in one go.
    const auto left = static_cast<unsigned>(end - in);
    if constexpr (std::endian::native == std::endian::little) {
        if (left > 0 && n >= 8) {
            std::uint64_t word;
            std::memcpy(&word, end - 8, 8);
            word >>= 8 * (8 - left);
            if ((word & 0x8080808080808080u) == 0) {
                std::memcpy(out, &word, 8); // zeros behind the tail, in the slack
                return out + left;
            }
        }
    }
    for (; in < end; ++in)
        out = Put(t, *in, out);
    return out;
}

} // namespace modToUTF8::encode::plain
