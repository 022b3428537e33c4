#pragma once

// An in-memory byte stream that takes text in one character set and gives
// back raw bytes: the small object the line encoder works through. Every
// member throws platform::Error (numbers 3001, 3219, 3704, 3705) on misuse.

#include "conversion/utf8encode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace modToUTF8 {

enum StreamType { adTypeBinary = 1, adTypeText = 2 };
enum ConnectMode { adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };
enum StreamWriteOption { adWriteChar = 0, adWriteLine = 1 };
enum StreamReadOption : long { adReadAll = -1 };

// Error numbers the stream raises.
enum StreamError : int {
    adErrInvalidArgument = 3001,
    adErrIllegalOperation = 3219,
    adErrObjectClosed = 3704,
    adErrObjectOpen = 3705,
};

class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Only "utf-8" (any letter case) is offered. Throws 3001 otherwise.
    void SetCharset(std::string_view charset);
    // Throws 3001 for a value other than 0 to 3.
    void SetMode(int mode)
    {
        if (mode < adModeUnknown || mode > adModeReadWrite)
            Fail(adErrInvalidArgument);
        mode_ = mode;
    }
    // 1 raw bytes, 2 text. Changing it on an open stream needs position 0.
    // Throws 3001 for other values, 3219 when the position is not 0.
    void SetType(int type)
    {
        if (type != adTypeBinary && type != adTypeText)
            Fail(adErrInvalidArgument);
        if (open_ && position_ != 0)
            Fail(adErrIllegalOperation);
        type_ = type;
    }
    // Opens an empty stream in memory at position 0. Throws 3705 when open.
    void Open()
    {
        if (open_)
            Fail(adErrObjectOpen);
        open_ = true;
        size_ = 0;
        position_ = 0;
    }
    // Writes `text` encoded as UTF-8; on an empty stream a byte-order mark
    // EF BB BF comes first. adWriteLine adds CR LF. Unpaired surrogates
    // become U+FFFD. Throws 3704 closed, 3219 not in text mode or read-only.
    void WriteText(std::u16string_view text, int option = adWriteChar);
    void WriteText(AnsiText text, int option = adWriteChar);
    // Lets the first write of an empty stream put the bytes behind its
    // byte-order mark straight into `room` (the mark itself is kept apart)
    // when they fit, so that the caller finds them there; Read then views
    // them in place. Later writes that need the two together join them in
    // the stream's own memory. `room` must outlive the stream's use of it.
    void UseRoom(std::span<std::uint8_t> room) noexcept { room_ = room; }
    // Nothing is held back in memory; only checks the stream is open.
    void Flush()
    {
        if (!open_)
            Fail(adErrObjectClosed);
    }
    // Throws 3704 closed, 3001 beyond the stream's size.
    void SetPosition(std::size_t position)
    {
        if (!open_)
            Fail(adErrObjectClosed);
        if (position > size_)
            Fail(adErrInvalidArgument);
        position_ = position;
    }
    std::size_t Position() const noexcept { return position_; }
    std::size_t Size() const noexcept { return size_; }
    // Reads up to `count` bytes (adReadAll: all the rest) from the position
    // and moves past them. The view is valid until the next write or Close.
    // Throws 3704 closed, 3219 not in raw mode, 3001 count below -1.
    std::span<const std::uint8_t> Read(long count = adReadAll)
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
        const std::size_t head = head_.size();
        const std::uint8_t* from;
        if (inRoom_ && position_ + n <= head)
            from = head_.data() + position_;
        else if (inRoom_ && position_ >= head)
            from = room_.data() + (position_ - head);
        else
            from = Joined() + position_;
        position_ += n;
        return {from, n};
    }
    // Throws 3704 when already closed.
    void Close()
    {
        if (!open_)
            Fail(adErrObjectClosed);
        open_ = false;
        size_ = 0;
        position_ = 0;
        inRoom_ = false;
        room_ = {};
        if (!heap_.empty())
            ReleaseHeap();
    }

private:
    [[noreturn]] static void Fail(int number);
    // The stream's bytes in one piece, in its own memory.
    std::uint8_t* Joined();
    void ReleaseHeap() noexcept;
    template <class Text> void Write(Text text, int option);
    std::uint8_t* Reserve(std::size_t extra);
    void Join();
    std::uint8_t* Data() noexcept { return heap_.empty() ? inline_.data() : heap_.data(); }

    // Short lines fit here without an allocation (the converter's lines go
    // to its room).
    std::array<std::uint8_t, 2 * 1024> inline_;
    std::vector<std::uint8_t> heap_;
    // In the room: bytes 0-2 (the byte-order mark) in head_, the rest in room_.
    std::span<std::uint8_t> room_;
    std::array<std::uint8_t, 3> head_{};
    bool inRoom_ = false;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    int type_ = adTypeText;
    int mode_ = adModeUnknown;
    bool open_ = false;
};

} // namespace modToUTF8
