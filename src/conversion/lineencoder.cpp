#include "conversion/lineencoder.h"

namespace modToUTF8 {

namespace {

template <class Text> void Encode(Text text, ByteArray& bytes)
{
    bytes.clear();
    Stream stream;
    stream.SetCharset("utf-8");
    stream.SetMode(adModeReadWrite);
    stream.SetType(adTypeText);
    stream.Open();
    stream.WriteText(text, adWriteChar);
    stream.Flush();
    stream.SetPosition(0);
    stream.SetType(adTypeBinary);
    stream.Read(3); // the byte-order mark, dropped by position alone
    const auto rest = stream.Read(adReadAll);
    bytes.assign(rest.begin(), rest.end());
    stream.Close();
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

ByteArray StringToUTF8(std::u16string_view text)
{
    ByteArray bytes;
    StringToUTF8(text, bytes);
    return bytes;
}

} // namespace modToUTF8
