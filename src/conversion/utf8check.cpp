#include "conversion/utf8check.h"

#include "conversion/sizes.h"
#include "platform/files/files.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "conversion/simd.h"

namespace modToUTF8 {

namespace {

// Where a scan of one block stopped: after `valid` bytes of complete,
// well-formed sequences. With `bad` the next byte proves the text is not
// UTF-8; without it the block ended there, possibly inside a sequence.
struct Stop {
    std::size_t valid;
    bool bad;
};

// How far the ASCII bytes from p[i] reach, 16 at a time.
std::size_t SkipAscii(const std::uint8_t* p, std::size_t i, std::size_t n)
{
#ifdef ZF_SSE2
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high != 0)
            return i + static_cast<std::size_t>(std::countr_zero(high));
        i += 16;
    }
#else
    while (i + 8 <= n) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v & 0x8080808080808080u)
            break;
        i += 8;
    }
#endif
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Checks the sequences of p[0..n) by the table of well-formed UTF-8: the
// lead byte fixes the length and the range of the second byte, which is
// what rules out overlong forms (E0, F0), surrogates (ED) and code points
// above U+10FFFF (F4); C0, C1 and F5 to FF never occur.
Stop Scan(const std::uint8_t* p, std::size_t n, bool& multiByte)
{
    std::size_t i = 0;
    for (;;) {
        i = SkipAscii(p, i, n);
        if (i == n)
            return {n, false};
        const std::uint8_t lead = p[i];
        std::size_t length = 3;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead < 0xC2 || lead > 0xF4)
            return {i, true};
        if (lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead >= 0xF0) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k == n)
                return {i, false};
            const std::uint8_t c = p[i + k];
            if (c < low || c > high)
                return {i, true};
            low = 0x80;
            high = 0xBF;
        }
        multiByte = true;
        i += length;
    }
}

bool ScanFile(platform::Handle h)
{
    std::vector<std::uint8_t> buffer(kUtf8Block);
    std::size_t carried = 0; // the start of a sequence the last block cut off
    bool multiByte = false;
    for (bool first = true;; first = false) {
        const std::span<std::uint8_t> room = std::span(buffer).subspan(carried);
        const std::size_t got = platform::ReadBytes(h, room);
        const std::size_t n = carried + got;
        if (first && n >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF)
            return true;
        const Stop stop = Scan(buffer.data(), n, multiByte);
        if (stop.bad)
            return false;
        carried = n - stop.valid;
        if (got < room.size()) // the end: a sequence still open there is cut off
            return carried == 0 && multiByte;
        std::memmove(buffer.data(), buffer.data() + stop.valid, carried);
    }
}

} // namespace

bool LooksLikeUTF8(const std::filesystem::path& source)
{
    const platform::Handle h = platform::NextFreeHandle();
    platform::OpenBinaryRead(source, h);
    bool verdict = false;
    try {
        verdict = ScanFile(h);
    } catch (...) {
        platform::Abandon(h);
        throw;
    }
    platform::Close(h);
    return verdict;
}

} // namespace modToUTF8
