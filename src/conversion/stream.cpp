#include "stream.h"

#include "error.h"

#include <algorithm>
#include <cstring>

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

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

} // namespace

std::uint8_t* EncodeUTF8(std::u16string_view text, std::uint8_t* out) noexcept
{
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // ASCII runs, eight code units at a time, narrow to one byte each.
        while (end - p >= 8) {
            std::uint64_t a, b;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 4, 8);
            if ((a | b) & 0xFF80FF80FF80FF80ull)
                break;
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<std::uint8_t>(p[i]);
            p += 8;
            out += 8;
        }
        if (p == end)
            break;
        const char32_t c = *p++;
        if (c < 0x80) {
            *out++ = static_cast<std::uint8_t>(c);
        } else if (c < 0x800) {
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

void Stream::WriteText(std::u16string_view text, int option)
{
    if (!open_)
        Fail(adErrObjectClosed);
    if (type_ != adTypeText || mode_ == adModeRead)
        Fail(adErrIllegalOperation);
    const bool bom = size_ == 0;
    std::uint8_t* out = Reserve(3 * text.size() + (bom ? 3 : 0) + 2);
    if (bom) {
        *out++ = 0xEF;
        *out++ = 0xBB;
        *out++ = 0xBF;
    }
    out = EncodeUTF8(text, out);
    if (option == adWriteLine) {
        *out++ = '\r';
        *out++ = '\n';
    }
    position_ = static_cast<std::size_t>(out - Data());
    size_ = std::max(size_, position_);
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
