#include "conversion/utf16lines.h"

#include "conversion/simd.h"
#include "conversion/utf8form.h"

#include <bit>

namespace modToUTF8 {

namespace {

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Takes the code unit `c` at offset `at`; false at a fault.
inline bool Take(Utf16State& s, char16_t c, std::int64_t at, std::uint8_t*& out) noexcept
{
    if (s.high != 0) {
        if (!IsLow(c)) {
            s.fault = Utf16Fault::LoneSurrogate;
            s.faultAt = s.highAt;
            return false;
        }
        out = PutUtf8Form(0x10000 + ((char32_t{s.high} - 0xD800) << 10) + (char32_t{c} - 0xDC00),
                          out);
        s.high = 0;
        return true;
    }
    // The byte-order mark, and any U+FEFF behind it before the first
    // character: the target starts with no mark of its own.
    if (c == 0xFEFF && !s.started)
        return true;
    if (s.atLineStart) {
        if (c == u'\n' && s.afterCr) { // the LF of a CR LF
            s.afterCr = false;
            return true;
        }
        if (c == u'\r') { // an empty line: nothing written
            ++s.crs;
            s.afterCr = true;
            return true;
        }
        s.atLineStart = false;
        s.afterCr = false;
        s.started = true;
    }
    if (c == u'\r') {
        *out++ = '\r';
        *out++ = '\n';
        ++s.crs;
        s.atLineStart = true;
        s.afterCr = true;
    } else if (c < 0xD800 || c > 0xDFFF) {
        out = PutUtf8Form(c, out);
    } else if (IsHigh(c)) {
        s.high = c;
        s.highAt = at;
    } else {
        s.fault = Utf16Fault::LoneSurrogate;
        s.faultAt = at;
        return false;
    }
    return true;
}

inline char16_t Unit(bool bigEndian, std::uint8_t a, std::uint8_t b)
{
    return bigEndian ? static_cast<char16_t>(a << 8 | b) : static_cast<char16_t>(b << 8 | a);
}

} // namespace

std::uint8_t* EncodeUtf16Lines(Utf16State& s, const std::uint8_t* in, std::size_t n,
                               std::uint8_t* out) noexcept
{
    if (s.fault != Utf16Fault::None)
        return out;
    const std::uint8_t* p = in;
    const std::uint8_t* const end = in + n;
    if (s.carried >= 0 && p < end) {
        const char16_t c = Unit(s.bigEndian, static_cast<std::uint8_t>(s.carried), *p);
        s.carried = -1;
        ++p;
        ++s.at;
        if (!Take(s, c, s.at - 2, out))
            return out;
    }
    while (end - p >= 2) {
#ifdef ZF_SSE2
        // Inside a line, eight code units at once while they are ASCII
        // other than CR: their bytes packed are their UTF-8. Where one is
        // not, those in front of it are kept and it goes the long way.
        if (!s.atLineStart && s.high == 0 && end - p >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (s.bigEndian)
                v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            const __m128i ascii = _mm_cmpeq_epi16(
                _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
            const __m128i cr = _mm_cmpeq_epi16(v, _mm_set1_epi16('\r'));
            const auto plain =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(cr, ascii)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
            const int units = std::countr_one(plain) / 2;
            out += units;
            p += 2 * units;
            s.at += 2 * units;
            if (units == 8)
                continue;
        }
#endif
        const char16_t c = Unit(s.bigEndian, p[0], p[1]);
        p += 2;
        s.at += 2;
        if (!Take(s, c, s.at - 2, out))
            return out;
    }
    if (p < end) {
        s.carried = *p;
        ++s.at;
    }
    return out;
}

std::uint8_t* FinishUtf16Lines(Utf16State& s, std::uint8_t* out) noexcept
{
    if (s.fault != Utf16Fault::None)
        return out;
    if (s.carried >= 0) {
        s.fault = Utf16Fault::OddLength;
        s.faultAt = s.at - 1;
        return out;
    }
    if (s.high != 0) {
        s.fault = Utf16Fault::LoneSurrogate;
        s.faultAt = s.highAt;
        return out;
    }
    if (!s.atLineStart) {
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

} // namespace modToUTF8
