/*
 * Writes text as UTF-8 into the caller's room, the inline buffer, or the heap once the inline one
 * is too small. A first write that fits goes to the room, with its byte-order mark apart in head_;
 * a later write first joins the two in the stream's own memory. size_ and position_ count the mark
 * in every case.
 */
#include "conversion/stream.h"

#include "platform/files/error.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace modToUTF8 {

void Stream::Fail(int number)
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

namespace {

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

template <class Text> std::uint8_t* Encode(Text text, std::uint8_t* out) noexcept
{
    if constexpr (std::is_same_v<Text, std::u16string_view>)
        return EncodeUTF8(text, out);
    else
        return EncodeUTF8(AnsiText{text}, out);
}

} // namespace

void Stream::SetCharset(std::string_view charset)
{
    if (charset != "utf-8" && !EqualsIgnoringCase(charset, "utf-8"))
        Fail(adErrInvalidArgument);
}

std::uint8_t* Stream::Reserve(std::size_t extra)
{
    const std::size_t need = position_ + extra;
    // An empty heap_ means the inline buffer is in use, so its size_ bytes must be carried over; a
    // later resize keeps them itself.
    if (heap_.empty() && need > inline_.size()) {
        heap_.resize(need);
        std::memcpy(heap_.data(), inline_.data(), size_);
    } else if (!heap_.empty() && need > heap_.size()) {
        heap_.resize(need);
    }
    return Data() + position_;
}

void Stream::Join()
{
    // The room holds everything but the mark: a size of 10 leaves a body of 7.
    const std::size_t body = size_ > head_.size() ? size_ - head_.size() : 0;
    std::uint8_t* to = inline_.data();
    if (size_ > inline_.size()) {
        heap_.resize(size_);
        to = heap_.data();
    }
    std::memcpy(to, head_.data(), head_.size());
    std::memcpy(to + head_.size(), room_.data(), body);
    inRoom_ = false;
    room_ = {};
}

template <class Text> void Stream::Write(Text text, int option)
{
    if (!open_)
        Fail(adErrObjectClosed);
    if (type_ != adTypeText || mode_ == adModeRead)
        Fail(adErrIllegalOperation);
    const std::size_t length = text.size();
    const bool bom = size_ == 0;
    // The worst case must fit, since the real length is known only after encoding; the mark takes
    // no space in the room.
    if (bom && room_.size() >= EncodeRoom(length) + (option == adWriteLine ? 2 : 0)) {
        head_ = {0xEF, 0xBB, 0xBF};
        std::uint8_t* out = Encode(text, room_.data());
        if (option == adWriteLine) {
            *out++ = '\r';
            *out++ = '\n';
        }
        inRoom_ = true;
        size_ = position_ = head_.size() + static_cast<std::size_t>(out - room_.data());
        return;
    }
    // Reserve and Data() know only the stream's own memory, so the bytes must move there first.
    if (inRoom_)
        Join();
    // A UTF-16 unit takes at most 3 bytes (a surrogate pair 4 for two units); a first write of 10
    // units reserves 30 + kEncodeSlack + 5.
    std::uint8_t* out = Reserve(3 * length + kEncodeSlack + (bom ? 3 : 0) + 2);
    if (bom) {
        *out++ = 0xEF;
        *out++ = 0xBB;
        *out++ = 0xBF;
    }
    out = Encode(text, out);
    if (option == adWriteLine) {
        *out++ = '\r';
        *out++ = '\n';
    }
    position_ = static_cast<std::size_t>(out - Data());
    // A write from an earlier position may end before the old end; the size never shrinks here.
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

std::uint8_t* Stream::Joined()
{
    if (inRoom_)
        Join();
    return Data();
}

void Stream::ReleaseHeap() noexcept
{
    // clear() alone would keep the capacity; an empty heap_ also sends Data() back to the inline
    // buffer.
    heap_.clear();
    heap_.shrink_to_fit();
}

} // namespace modToUTF8
