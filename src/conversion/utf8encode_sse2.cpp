// The SSE2 kernel, the baseline of every x86-64 processor. Without byte
// shuffles the ANSI blocks are encoded as runs: the ASCII bytes between two
// high bytes copied sixteen at a time, each high byte through the table.

#include "conversion/utf8encode_kernels.h"
#include "conversion/utf8encode_shared.h"

#include <bit>

#include <emmintrin.h>

namespace modToUTF8::encode::sse2 {

namespace {

inline __m128i Load(const void* p) noexcept
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store(void* p, __m128i v) noexcept
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Encodes the sixteen bytes at `p`, reading up to 32 bytes ahead.
inline std::uint8_t* Block(const AnsiTables& t, const std::uint8_t* p, std::uint8_t* out) noexcept
{
    const __m128i v = Load(p);
    Store(out, v);
    auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0)
        return out + 16;
    unsigned from = 0;
    do {
        const auto k = static_cast<unsigned>(std::countr_zero(high));
        high &= high - 1;
        Store(out, Load(p + from));
        out = Put(t, p[k], out + (k - from));
        from = k + 1;
    } while (high != 0);
    Store(out, Load(p + from));
    return out + (16 - from);
}

} // namespace

std::uint8_t* EncodeAnsi(const std::uint8_t* p, std::size_t n, std::uint8_t* out) noexcept
{
    const AnsiTables& t = Tables();
    const std::uint8_t* const end = p + n;
    for (; end - p >= 32; p += 16)
        out = Block(t, p, out);
    // The last whole block can be read ahead of only when it is ASCII.
    if (end - p >= 16) {
        const __m128i v = Load(p);
        if (_mm_movemask_epi8(v) == 0) {
            Store(out, v);
            out += 16;
            p += 16;
        }
    }
    // The text's last sixteen bytes as a block once more, over bytes done
    // already, when all are ASCII: those came out as themselves, right in
    // front of `out`.
    const auto left = static_cast<std::size_t>(end - p);
    if (left > 0 && left < 16 && n >= 16) {
        const __m128i v = Load(end - 16);
        if (_mm_movemask_epi8(v) == 0) {
            Store(out - (16 - left), v);
            return out + left;
        }
    }
    return plain::EncodeAnsi(p, left, out);
}

} // namespace modToUTF8::encode::sse2
