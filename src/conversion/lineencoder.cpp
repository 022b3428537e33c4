#include "conversion/lineencoder.h"

#include <algorithm>
#include <stdexcept>

namespace modToUTF8 {

namespace {

// The steps of one encoding, each once, in this order; `take` gets the
// bytes behind the byte-order mark while the stream still holds them.
template <class Text, class Take> void Encode(Text text, std::span<std::uint8_t> room, Take take)
{
    Stream stream;
    stream.UseRoom(room);
    stream.SetCharset("utf-8");
    stream.SetMode(adModeReadWrite);
    stream.SetType(adTypeText);
    stream.Open();
    stream.WriteText(text, adWriteChar);
    stream.Flush();
    stream.SetPosition(0);
    stream.SetType(adTypeBinary);
    stream.Read(3); // the byte-order mark, dropped by position alone
    take(stream.Read(adReadAll));
    stream.Close();
}

template <class Text> void Encode(Text text, ByteArray& bytes)
{
    bytes.clear();
    Encode(text, {},
           [&](std::span<const std::uint8_t> rest) { bytes.assign(rest.begin(), rest.end()); });
}

} // namespace

void StringToUTF8(std::u16string_view text, ByteArray& bytes)
{
    Encode(text, bytes);
}

void StringToUTF8(AnsiText text, ByteArray& bytes)
{
    Encode(text, bytes);
}

std::span<const std::uint8_t> StringToUTF8(AnsiText text, std::span<std::uint8_t> room)
{
    if (room.size() < EncodeRoom(text.bytes.size()))
        throw std::length_error("StringToUTF8: room too small");
    std::span<const std::uint8_t> bytes;
    Encode(text, room, [&](std::span<const std::uint8_t> rest) {
        if (rest.data() != room.data()) // the stream kept them in its own memory
            std::copy(rest.begin(), rest.end(), room.begin());
        bytes = {room.data(), rest.size()};
    });
    return bytes;
}

ByteArray StringToUTF8(std::u16string_view text)
{
    ByteArray bytes;
    StringToUTF8(text, bytes);
    return bytes;
}

} // namespace modToUTF8
