#pragma once

// Small models, written here on their own, of what the fuzz targets check:
// the conversion, well-formed UTF-8 and the check for sources that are
// UTF-8 already.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The models and checks run over every byte of sources of several MiB; the
// fuzzer's tracing of their comparisons would take most of the time and
// tells nothing about the code under test.
#ifdef __clang__
#define ZF_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define ZF_UNTRACED
#endif

namespace fuzz {

// Windows-1252 from 80 to 9F; the undefined bytes keep their own value.
inline constexpr char32_t kHigh[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

inline char32_t DecodeWindows1252(std::uint8_t b)
{
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t{b};
}

// Writes the UTF-8 form of the character `c` (no surrogate) to `out`, one
// to four bytes; returns how many.
ZF_UNTRACED inline std::size_t Utf8Form(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The conversion, fed the source in any slices: lines end at CR or CR LF, a
// lone LF is a character; empty lines vanish, every other line is written
// as UTF-8 and CR LF.
class TargetModel {
public:
    ZF_UNTRACED void Feed(std::span<const std::uint8_t> source)
    {
        // Three bytes at most for each byte: a form, or CR LF for a CR.
        std::size_t at = target_.size();
        target_.resize(at + 3 * source.size());
        char* const out = target_.data();
        for (const std::uint8_t b : source) {
            if (afterCr_) {
                afterCr_ = false;
                if (b == '\n')
                    continue;
            }
            if (b == '\r') {
                if (at > lineStart_) {
                    out[at++] = '\r';
                    out[at++] = '\n';
                }
                lineStart_ = at;
                afterCr_ = true;
                continue;
            }
            at += Utf8Form(DecodeWindows1252(b), out + at);
        }
        target_.resize(at);
    }

    // Where the form of the next source byte goes in the target.
    std::size_t Position() const { return target_.size(); }

    // The target of the source fed so far.
    std::string Finish()
    {
        EndLine();
        return std::move(target_);
    }

private:
    void EndLine()
    {
        if (target_.size() > lineStart_)
            target_ += "\r\n";
        lineStart_ = target_.size();
    }

    std::string target_;
    std::size_t lineStart_ = 0;
    bool afterCr_ = false;
};

inline std::string Model(const std::uint8_t* data, std::size_t size)
{
    TargetModel model;
    model.Feed({data, size});
    return model.Finish();
}

// The conversion of a text given as characters, as a UTF-16 source holds
// it behind its byte-order mark: the same line rules, each character
// written as its UTF-8 form (four bytes above U+FFFF); a U+FEFF before
// anything is written is left out, as a second mark.
ZF_UNTRACED inline std::string TextModel(std::u32string_view text)
{
    std::string target;
    std::size_t lineStart = 0;
    bool afterCr = false;
    for (const char32_t c : text) {
        if (c == 0xFEFF && target.empty())
            continue;
        if (afterCr) {
            afterCr = false;
            if (c == U'\n')
                continue;
        }
        if (c == U'\r') {
            if (target.size() > lineStart)
                target += "\r\n";
            lineStart = target.size();
            afterCr = true;
        } else {
            char form[4];
            target.append(form, Utf8Form(c, form));
        }
    }
    if (target.size() > lineStart)
        target += "\r\n";
    return target;
}

// A source that starts with a UTF-16 byte-order mark, decoded behind it; or
// where it cannot be: the offset of the byte of a surrogate without its
// partner, or of a last byte that is no whole code unit.
struct Utf16Decoded {
    std::u32string text;
    bool fault = false;
    bool oddLength = false;
    std::int64_t faultAt = 0;
};

ZF_UNTRACED inline Utf16Decoded DecodeUtf16Model(std::string_view source, bool bigEndian)
{
    Utf16Decoded d;
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(source[i]);
        const auto b = static_cast<unsigned char>(source[i + 1]);
        return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    const auto fail = [&](std::size_t at, bool odd) {
        d.fault = true;
        d.oddLength = odd;
        d.faultAt = static_cast<std::int64_t>(at);
        return d;
    };
    std::size_t i = 2;
    for (; i + 1 < source.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 < source.size()) {
                const char32_t v = unit(i + 2);
                if (v < 0xDC00 || v > 0xDFFF)
                    return fail(i, false);
                d.text += 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                i += 2;
                continue;
            }
            // No whole code unit behind it: a byte cut off, or nothing.
            return source.size() - i == 3 ? fail(i + 2, true) : fail(i, false);
        }
        if (u >= 0xDC00 && u <= 0xDFFF)
            return fail(i, false);
        d.text += u;
    }
    if (i < source.size())
        return fail(i, true);
    return d;
}

// The UTF-16 bytes of `text` (characters, no surrogates among them) behind
// the byte-order mark of the byte order asked for.
ZF_UNTRACED inline std::string Utf16Source(std::u32string_view text, bool bigEndian)
{
    std::string bytes;
    const auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    };
    unit(0xFEFF);
    for (const char32_t c : text) {
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return bytes;
}

// Well-formed UTF-8 (RFC 3629): no overlong form, no surrogate, nothing
// above U+10FFFF, nothing cut off.
ZF_UNTRACED inline bool ValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t c = 0, min = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3, c = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false; // cut off at the end
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A source counts as UTF-8 already when it starts with the byte-order mark,
// or when it is well-formed UTF-8 with at least one byte above 7F (which
// then belongs to a multi-byte sequence).
ZF_UNTRACED inline bool LooksLikeUtf8Model(std::string_view source)
{
    if (source.starts_with("\xEF\xBB\xBF"))
        return true;
    bool multiByte = false;
    for (const char c : source)
        multiByte |= static_cast<unsigned char>(c) >= 0x80;
    return multiByte && ValidUtf8(source);
}

} // namespace fuzz
