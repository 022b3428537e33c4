#include "conversion/stream.h"

#include "platform/files/codepage.h"
#include "platform/files/error.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/files/simd.h"

namespace modToUTF8 {

namespace {

[[noreturn]] void Fail(int number)
{
    switch (number) {
    case adErrInvalidArgument:
        throw platform::Error(number, "Die Argumente sind vom falschen Typ, liegen außerhalb des "
                                      "gültigen Bereichs oder sind miteinander unvereinbar.");
    case adErrIllegalOperation:
        throw platform::Error(number, "Der Vorgang ist in diesem Zusammenhang nicht zulässig.");
    case adErrObjectClosed:
        throw platform::Error(number,
                              "Der Vorgang ist für ein geschlossenes Objekt nicht zulässig.");
    default:
        throw platform::Error(number, "Der Vorgang ist für ein geöffnetes Objekt nicht zulässig.");
    }
}

// `lower` is in lower case.
bool EqualsIgnoringCase(std::string_view a, std::string_view lower)
{
    if (a.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + ('a' - 'A')) : a[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

} // namespace

std::uint8_t* EncodeUTF8(std::u16string_view text, std::uint8_t* out) noexcept
{
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p < end) {
#ifdef ZF_SSE2
        // Sixteen code units at a time: all sixteen narrowed and stored, and
        // the output moves on past the ASCII ones in front.
        const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
            const auto ascii =
                static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, nonAscii), zero))) |
                static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, nonAscii), zero)))
                    << 16;
            if (ascii == 0xFFFFFFFFu) {
                p += 16;
                out += 16;
                continue;
            }
            const auto run = static_cast<std::size_t>(std::countr_one(ascii)) / 2;
            p += run;
            out += run;
            break;
        }
#endif
        while (p < end && *p < 0x80)
            *out++ = static_cast<std::uint8_t>(*p++);
        if (p == end)
            break;
        const char32_t c = *p++;
        if (c < 0x800) {
            *out++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
            *out++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
            *out++ = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
            *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
        } else {
            const char32_t cp = (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
            *out++ = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
            *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {

// The UTF-8 form of each byte's character in three bytes and its length in
// the fourth: one four-byte copy and one add a character, without a branch.
using Utf8Table = std::array<std::array<std::uint8_t, 4>, 256>;

Utf8Table MakeUtf8Table()
{
    Utf8Table table{};
    const platform::CodePage& cp = platform::AnsiCodePage();
    for (std::size_t b = 0; b < 256; ++b) {
        std::uint8_t bytes[3 + kEncodeSlack] = {};
        const std::uint8_t* end = EncodeUTF8(std::u16string_view(&cp[b], 1), bytes);
        table[b] = {bytes[0], bytes[1], bytes[2], static_cast<std::uint8_t>(end - bytes)};
    }
    return table;
}

inline std::uint8_t* Put(const Utf8Table& table, std::uint8_t byte, std::uint8_t* out) noexcept
{
    const auto& entry = table[byte];
    std::memcpy(out, entry.data(), 4); // the length lands beyond, in the slack
    return out + entry[3];
}

#ifdef ZF_SSE2
// kKeepFront[k]: sixteen bytes of which the first k are FF, the rest 00.
constexpr auto kKeepFront = [] {
    std::array<std::array<std::uint8_t, 16>, 17> masks{};
    for (std::size_t k = 0; k <= 16; ++k)
        for (std::size_t i = 0; i < k; ++i)
            masks[k][i] = 0xFF;
    return masks;
}();

// Encodes the sixteen bytes at `p`, reading up to 32 bytes ahead: the ASCII
// runs between high bytes are copied sixteen bytes at a time, each high
// byte through the table.
inline std::uint8_t* EncodeBlock(const Utf8Table& table, const std::uint8_t* p,
                                 std::uint8_t* out) noexcept
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0)
        return out + 16;
    unsigned from = 0;
    do {
        const auto k = static_cast<unsigned>(std::countr_zero(high));
        high &= high - 1;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
        out = Put(table, p[k], out + (k - from));
        from = k + 1;
    } while (high != 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
    return out + (16 - from);
}
#endif

} // namespace

std::uint8_t* EncodeUTF8(AnsiText text, std::uint8_t* out) noexcept
{
    static const Utf8Table table = MakeUtf8Table();
    auto p = reinterpret_cast<const std::uint8_t*>(text.bytes.data());
    const auto end = p + text.bytes.size();
#ifdef ZF_SSE2
    for (; end - p >= 32; p += 16)
        out = EncodeBlock(table, p, out);
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(v) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            out += 16;
        } else {
            for (int i = 0; i < 16; ++i)
                out = Put(table, p[i], out);
        }
        p += 16;
    }
    // The tail: one load of the text's last sixteen bytes. An ASCII tail is
    // stored in one go, the output bytes already in front of it kept.
    const auto left = static_cast<std::size_t>(end - p);
    if (left > 0 && text.bytes.size() >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        const std::size_t skip = 16 - left;
        if ((static_cast<unsigned>(_mm_movemask_epi8(v)) >> skip) == 0) {
            const __m128i keep =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepFront[skip].data()));
            std::uint8_t* at = out - skip;
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                             _mm_or_si128(_mm_and_si128(keep, before), _mm_andnot_si128(keep, v)));
            return out + left;
        }
    }
    for (; p < end; ++p)
        out = Put(table, *p, out);
#else
    for (; p < end; ++p)
        out = Put(table, *p, out);
#endif
    return out;
}

void Stream::SetCharset(std::string_view charset)
{
    if (!EqualsIgnoringCase(charset, "utf-8"))
        Fail(adErrInvalidArgument);
}

void Stream::SetMode(int mode)
{
    if (mode < adModeUnknown || mode > adModeReadWrite)
        Fail(adErrInvalidArgument);
    mode_ = mode;
}

void Stream::SetType(int type)
{
    if (type != adTypeBinary && type != adTypeText)
        Fail(adErrInvalidArgument);
    if (open_ && position_ != 0)
        Fail(adErrIllegalOperation);
    type_ = type;
}

void Stream::Open()
{
    if (open_)
        Fail(adErrObjectOpen);
    open_ = true;
    size_ = 0;
    position_ = 0;
}

std::uint8_t* Stream::Reserve(std::size_t extra)
{
    const std::size_t need = position_ + extra;
    if (heap_.empty() && need > inline_.size()) {
        heap_.resize(need);
        std::memcpy(heap_.data(), inline_.data(), size_);
    } else if (!heap_.empty() && need > heap_.size()) {
        heap_.resize(need);
    }
    return Data() + position_;
}

template <class Text> void Stream::Write(Text text, int option)
{
    if (!open_)
        Fail(adErrObjectClosed);
    if (type_ != adTypeText || mode_ == adModeRead)
        Fail(adErrIllegalOperation);
    const std::size_t length = text.size();
    const bool bom = size_ == 0;
    std::uint8_t* out = Reserve(3 * length + kEncodeSlack + (bom ? 3 : 0) + 2);
    if (bom) {
        *out++ = 0xEF;
        *out++ = 0xBB;
        *out++ = 0xBF;
    }
    if constexpr (std::is_same_v<Text, std::u16string_view>)
        out = EncodeUTF8(text, out);
    else
        out = EncodeUTF8(AnsiText{text}, out);
    if (option == adWriteLine) {
        *out++ = '\r';
        *out++ = '\n';
    }
    position_ = static_cast<std::size_t>(out - Data());
    size_ = std::max(size_, position_);
}

void Stream::WriteText(std::u16string_view text, int option)
{
    Write(text, option);
}

void Stream::WriteText(AnsiText text, int option)
{
    Write(text.bytes, option);
}

void Stream::Flush()
{
    if (!open_)
        Fail(adErrObjectClosed);
}

void Stream::SetPosition(std::size_t position)
{
    if (!open_)
        Fail(adErrObjectClosed);
    if (position > size_)
        Fail(adErrInvalidArgument);
    position_ = position;
}

std::span<const std::uint8_t> Stream::Read(long count)
{
    if (!open_)
        Fail(adErrObjectClosed);
    if (type_ != adTypeBinary || mode_ == adModeWrite)
        Fail(adErrIllegalOperation);
    if (count < adReadAll)
        Fail(adErrInvalidArgument);
    const std::size_t left = size_ - position_;
    const std::size_t n =
        count == adReadAll ? left : std::min(left, static_cast<std::size_t>(count));
    const std::span<const std::uint8_t> bytes(Data() + position_, n);
    position_ += n;
    return bytes;
}

void Stream::Close()
{
    if (!open_)
        Fail(adErrObjectClosed);
    open_ = false;
    size_ = 0;
    position_ = 0;
    heap_.clear();
    heap_.shrink_to_fit();
}

} // namespace modToUTF8
