/*
 * Converts a source of any length in one pass, one block at a time. Its first two bytes choose the
 * encoder for all of it, whose state carries over what a block's end cuts. A finishing call then
 * ends the last line.
 */
#include "conversion/streamconverter.h"

#include "conversion/lineblock.h"
#include "conversion/messages.h"
#include "conversion/sizes.h"
#include "conversion/utf16lines.h"
#include "platform/files/error.h"

#include <algorithm>
#include <vector>

namespace modToUTF8 {

void ConvertStream(const ReadSome& read, const WriteAll& write)
{
    // Read and encoded in blocks of the file converter's size, with its
    // line rules; the first two bytes tell UTF-16 from ANSI, as there.
    std::vector<std::uint8_t> in(kLineBlock);
    // The form is not known yet, so this takes the larger need; UTF-16 asks for 3 * (8192 + 2) + 8
    // = 24590 bytes.
    std::vector<std::uint8_t> room(std::max(LinesRoom(kLineBlock), Utf16LinesRoom(kLineBlock)));
    const std::span<char> into(reinterpret_cast<char*>(in.data()), in.size());
    std::size_t n = 0;
    while (n < 2) {
        const std::size_t more = read(into.subspan(n));
        // A one-byte source counts as ANSI; the loop below then calls `read` again, which must
        // return 0 once more.
        if (more == 0)
            break;
        n += more;
    }
    const TextForm form = n >= 2 ? FormOf(in[0], in[1]) : TextForm::Ansi;
    LineState lines;
    Utf16State units(form);
    const auto fail = [&] {
        throw platform::Error(platform::errBadFileFormat,
                              BadUtf16Text(units.fault == Utf16Fault::OddLength, units.faultAt));
    };
    for (; n != 0; n = read(into)) {
        std::uint8_t* const end = form == TextForm::Ansi
                                      ? StringToUTF8(lines, in.data(), n, room.data())
                                      : EncodeUtf16Lines(units, in.data(), n, room.data());
        // Comes before the fault check, so text ahead of a fault still reaches `write`.
        if (end != room.data())
            write({room.data(), end});
        if (units.fault != Utf16Fault::None)
            fail();
    }
    std::uint8_t* const end = form == TextForm::Ansi ? FinishLines(lines, room.data())
                                                     : FinishUtf16Lines(units, room.data());
    // An odd last byte or an unpaired high surrogate at the very end shows only here.
    if (units.fault != Utf16Fault::None)
        fail();
    if (end != room.data())
        write({room.data(), end});
}

} // namespace modToUTF8
