// libFuzzer target for the seams of large sources: where the read buffer is
// refilled, a line is cut in pieces, the count reads with several threads,
// the UTF-8 check reads its next block. Random bytes rarely reach them, so
// the input is a small program that expands into a source of up to 2 MiB,
// with runs of bytes and line breaks put right at such places.
//
// Each source is converted and checked as convert_fuzz checks its inputs
// (harness.h), and must come out unchanged. The line count of each method
// must be what the source holds, and the check for sources that are UTF-8
// already must agree with the model of it (model.h).
//
// The program is a sequence of records; a record starts with a byte whose
// value modulo 8 is its kind and whose value divided by 8 is its argument
// A (0 to 31). Bytes missing at the end of the input read as 0. N16 is two
// bytes, low first. Scale multiplies by 1, 16 or 256 for A modulo 3 = 0, 1,
// 2.
//   0  literal: the next A + 1 bytes
//   1  run: byte V, N16; V repeated (N16 + 1) x scale times
//   2  pattern: A modulo 8 + 1 bytes, N16; the pattern N16 + 1 times
//   3  fill: byte O, byte F; F repeated up to O modulo 7 - 3 (-3 to +3)
//      bytes from the next multiple of the seam kSeams[A modulo 5] (the
//      one after where that place is behind), counted in the way
//      kAnchor[A / 5 modulo 3]
//   4  token: kTokens[A]
//   5  code point: three bytes, the low 21 bits of them (low first) as a
//      code point in UTF-8's pattern: in its shortest form for A modulo 4
//      = 0, else in A modulo 4 + 1 bytes whatever it needs (overlong or
//      cut to fit); A / 4 = 5, 6, 7 drop its last 1, 2, 3 bytes
//   6  repeat: N16 as L, N16 as R; the last (L + 1) x scale bytes R + 1
//      times more
//   7  token at a seam: byte O, byte T; as fill with kFillers[T / 32
//      modulo 3], then kTokens[T modulo 32]
// The source ends where the program ends, or at 2 MiB.
//
// Each source is then also converted as the code units of a UTF-16 source
// (Widened): little-endian for a source of even length, big-endian for odd.
// A byte at offset i of the source lands at 2 + 2i and further (an emoji
// takes two units), so that a break or a character at a seam of the source
// lands at a seam of the UTF-16 one as well.
//
// With ZF_SEAMS_SOURCE=FILE in the environment, each expanded source is
// also written to FILE: for a replayed input, the source that broke a rule.

#include "harness.h"

#include "conversion/lineblock.h"
#include "conversion/linecounter.h"
#include "conversion/sizes.h"
#include "platform/files/error.h"
#include "platform/files/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// The places where the code cuts a source: the runs of kCountLaneRun bytes
// after which the count and the encoder sum their byte lanes; the
// converter's blocks of kLineBlock; the read buffer of
// kBufferSize, refilled from the file, and the write buffers; files of
// kParallelFrom bytes are counted by several threads, a buffer at a time;
// the UTF-8 check reads the source in blocks of kUtf8Block.
constexpr std::size_t kLaneRun = modToUTF8::kCountLaneRun;
constexpr auto kParallelFrom = static_cast<std::size_t>(platform::kParallelFrom);
using modToUTF8::kLineBlock;
using modToUTF8::kUtf8Block;
using platform::kBufferSize;

constexpr std::size_t kMaxSource = 2 * 1024 * 1024;

static_assert(platform::kWriteRoomMax == kUtf8Block);
// A block's target bytes fit one write room.
static_assert(modToUTF8::LinesRoom(kLineBlock) <= platform::kWriteRoomMax);

// The automatic count changes its method on the same seam.
static_assert(static_cast<std::size_t>(modToUTF8::kSplitBelow) == kParallelFrom);
// Sources reach beyond every seam.
static_assert(2 * kParallelFrom <= kMaxSource && 2 * kBufferSize <= kMaxSource);
// The write buffers go round at a multiple of kBufferSize, which the target
// of a source of high bytes passes.
static_assert(platform::kWriteBuffers * kBufferSize < 2 * kMaxSource);

constexpr std::size_t kSeams[] = {kLaneRun, kLineBlock, kUtf8Block, kBufferSize, kParallelFrom};

// How a place is counted: from the start of the source, from the start of
// the current line, or in the target (the place where the next byte's form
// goes, which tells where the target's writes are cut).
enum class Anchor { Source, Line, Target };
constexpr Anchor kAnchor[] = {Anchor::Source, Anchor::Line, Anchor::Target};

constexpr std::string_view kTokens[32] = {
    "\r\n"sv, "\r"sv, "\n"sv, "\n\r"sv, "\r\r"sv, "\r\n\r\n"sv, "\r\r\n"sv, "\r\n\n"sv,
    // the byte-order mark; ä, € and an emoji in UTF-8
    "\xEF\xBB\xBF"sv, "\xC3\xA4"sv, "\xE2\x82\xAC"sv, "\xF0\x9F\x98\x80"sv,
    // the lowest and highest of each length, and next to the surrogates
    "\xC2\x80"sv, "\xDF\xBF"sv, "\xEF\xBF\xBF"sv, "\xF4\x8F\xBF\xBF"sv, "\xED\x9F\xBF"sv,
    "\xEE\x80\x80"sv,
    // overlong, a surrogate, above U+10FFFF, never a lead byte
    "\xC0\x80"sv, "\xE0\x9F\xBF"sv, "\xF0\x8F\xBF\xBF"sv, "\xED\xA0\x80"sv, "\xF4\x90\x80\x80"sv,
    "\xF5\x80\x80\x80"sv,
    // cut off; a stray continuation byte (€ in Windows-1252), ä in
    // Windows-1252, a byte never in UTF-8, NUL, a blank
    "\xC3"sv, "\xE2\x82"sv, "\xF0\x9F\x98"sv, "\x80"sv, "\xE4"sv, "\xFF"sv, "\0"sv, " "sv};

constexpr char kFillers[] = {'x', '\xE4', '\x80'};

class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool More() const { return at_ < size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t N16()
    {
        const std::size_t low = Byte();
        return low | std::size_t{Byte()} << 8;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The source being expanded, never beyond kMaxSource.
class Source {
public:
    const std::string& Bytes() const { return bytes_; }
    bool Full() const { return bytes_.size() >= kMaxSource; }

    void Append(std::string_view s) { bytes_.append(s.substr(0, Room())); }
    void Append(std::size_t count, char c) { bytes_.append(std::min(count, Room()), c); }

    void RepeatTail(std::size_t length, std::size_t times)
    {
        length = std::min(length, bytes_.size());
        for (; times > 0 && !Full(); --times)
            bytes_.append(bytes_, bytes_.size() - length, std::min(length, Room()));
    }

    // F up to `offset` from the next multiple of `seam`.
    void Fill(std::size_t seam, Anchor anchor, int offset, char filler)
    {
        std::size_t at = bytes_.size();
        std::size_t width = 1;
        if (anchor == Anchor::Line) {
            at -= LineStart();
        } else if (anchor == Anchor::Target) {
            at = TargetPosition();
            const auto c = fuzz::DecodeWindows1252(static_cast<std::uint8_t>(filler));
            width = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
        // `offset` from the next multiple, or from the one after where that
        // place is behind
        std::size_t goal = (at / seam + 1) * seam + 3 - static_cast<std::size_t>(3 - offset);
        if (goal < at)
            goal += seam;
        Append((goal - at + width - 1) / width, filler);
    }

private:
    std::size_t Room() const { return kMaxSource - std::min(kMaxSource, bytes_.size()); }

    // Behind the last line break: a CR, and a LF right behind it.
    std::size_t LineStart() const
    {
        const std::size_t cr = bytes_.rfind('\r');
        if (cr == std::string::npos)
            return 0;
        return cr + 1 + (cr + 1 < bytes_.size() && bytes_[cr + 1] == '\n');
    }

    std::size_t TargetPosition()
    {
        model_.Feed(
            {reinterpret_cast<const std::uint8_t*>(bytes_.data()) + fed_, bytes_.size() - fed_});
        fed_ = bytes_.size();
        return model_.Position();
    }

    std::string bytes_;
    fuzz::TargetModel model_;
    std::size_t fed_ = 0;
};

std::string CodePoint(std::uint32_t cp, unsigned form, unsigned drop)
{
    unsigned n = form + 1;
    if (form == 0)
        n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    std::string s;
    if (n == 1) {
        s += static_cast<char>(cp & 0x7F);
        return s;
    }
    constexpr std::uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    const unsigned leadBits = 7 - n;
    s += static_cast<char>(kLead[n] | ((cp >> (6 * (n - 1))) & ((1u << leadBits) - 1)));
    for (unsigned k = n - 1; k-- > 0;)
        s += static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F));
    s.resize(s.size() - std::min<std::size_t>(drop, s.size() - 1));
    return s;
}

std::string Expand(const std::uint8_t* data, std::size_t size)
{
    Program p(data, size);
    Source source;
    while (p.More() && !source.Full()) {
        const std::uint8_t op = p.Byte();
        const unsigned a = op / 8;
        const std::size_t scale = std::size_t{1} << (4 * (a % 3));
        switch (op % 8) {
        case 0:
            for (unsigned i = 0; i <= a; ++i)
                source.Append(1, static_cast<char>(p.Byte()));
            break;
        case 1: {
            const auto v = static_cast<char>(p.Byte());
            source.Append((p.N16() + 1) * scale, v);
            break;
        }
        case 2: {
            std::string pattern;
            for (unsigned i = 0; i <= a % 8; ++i)
                pattern += static_cast<char>(p.Byte());
            for (std::size_t n = p.N16() + 1; n > 0 && !source.Full(); --n)
                source.Append(pattern);
            break;
        }
        case 3: {
            const int offset = p.Byte() % 7 - 3;
            const auto filler = static_cast<char>(p.Byte());
            source.Fill(kSeams[a % 5], kAnchor[a / 5 % 3], offset, filler);
            break;
        }
        case 4:
            source.Append(kTokens[a]);
            break;
        case 5: {
            std::uint32_t cp = p.Byte();
            cp |= std::uint32_t{p.Byte()} << 8;
            cp |= std::uint32_t{p.Byte()} << 16;
            source.Append(CodePoint(cp & 0x1FFFFF, a % 4, a / 4 > 4 ? a / 4 - 4 : 0));
            break;
        }
        case 6: {
            const std::size_t length = (p.N16() + 1) * scale;
            source.RepeatTail(length, p.N16() + 1);
            break;
        }
        default: {
            const int offset = p.Byte() % 7 - 3;
            const std::uint8_t t = p.Byte();
            source.Fill(kSeams[a % 5], kAnchor[a / 5 % 3], offset, kFillers[t / 32 % 3]);
            source.Append(kTokens[t % 32]);
            break;
        }
        }
    }
    return source.Bytes();
}

// The bytes of `source` as the code units of a UTF-16 source behind its
// byte-order mark: each byte as the Windows-1252 character it stands for,
// but 81 (undefined there) as the surrogate pair of an emoji and 8D as a
// high surrogate without its partner.
std::string Widened(std::string_view source, bool bigEndian)
{
    std::string out;
    out.reserve(2 * source.size() + 2);
    const auto unit = [&](char32_t u) {
        const auto hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    unit(0xFEFF);
    for (const char c : source) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b == 0x81) {
            unit(0xD83D);
            unit(0xDE00);
        } else if (b == 0x8D) {
            unit(0xD800);
        } else {
            unit(fuzz::DecodeWindows1252(b));
        }
    }
    return out;
}

struct Breaks {
    std::int64_t crs = 0;
    std::int64_t pairs = 0;
    std::int64_t lfs = 0;
    std::int64_t nuls = 0;
    std::int64_t bytes = 0;
};

ZF_UNTRACED Breaks CountBreaks(std::string_view s)
{
    Breaks b;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            ++b.crs;
            b.pairs += i + 1 < s.size() && s[i + 1] == '\n';
        }
        b.lfs += s[i] == '\n';
        b.nuls += s[i] == '\0';
    }
    b.bytes = static_cast<std::int64_t>(s.size());
    return b;
}

void CheckCount(const fuzz::fs::path& path, int method, std::int64_t expected)
{
    std::int64_t count = 0;
    try {
        count = modToUTF8::CountLines(path, method);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "seams_fuzz: Fehler %d: %s\n", e.Number(), e.what());
        fuzz::Fault("the count of a readable source failed");
    }
    if (count != expected) {
        std::fprintf(stderr, "seams_fuzz: method %d counted %lld, the source holds %lld\n", method,
                     static_cast<long long>(count), static_cast<long long>(expected));
        fuzz::Fault("the line count is wrong");
    }
}

// The CRs, LFs and NULs counted together, as the converter counts them.
void CheckBreaks(const fuzz::fs::path& path, const Breaks& expected)
{
    modToUTF8::LineBreaks breaks;
    try {
        modToUTF8::CountLines(path, modToUTF8::CountChunked, &breaks);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "seams_fuzz: Fehler %d: %s\n", e.Number(), e.what());
        fuzz::Fault("the count of a readable source failed");
    }
    if (breaks.crs != expected.crs || breaks.lfs != expected.lfs || breaks.nuls != expected.nuls ||
        breaks.bytes != expected.bytes) {
        std::fprintf(stderr,
                     "seams_fuzz: counted %lld CRs and %lld LFs, the source holds %lld and %lld\n",
                     static_cast<long long>(breaks.crs), static_cast<long long>(breaks.lfs),
                     static_cast<long long>(expected.crs), static_cast<long long>(expected.lfs));
        fuzz::Fault("the count of CRs, LFs or NULs is wrong");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string source = Expand(data, size);
    if (const char* keep = std::getenv("ZF_SEAMS_SOURCE"))
        fuzz::WriteAll(keep, source);
    const fuzz::fs::path path = fuzz::CheckConversion(source);

    // The count of CRs, and of CR LF pairs (-1 for an empty source), which
    // the automatic method takes below kSplitBelow bytes.
    const Breaks breaks = CountBreaks(source);
    const std::int64_t crs = breaks.crs;
    const std::int64_t pairs = source.empty() ? -1 : breaks.pairs;
    // The split, which reads the whole source as text and is slow under the
    // fuzzer's tracing, up to a little above the length where the automatic
    // method stops taking it; the automatic method near that length.
    CheckCount(path, modToUTF8::CountChunked, crs);
    CheckBreaks(path, breaks);
    const auto split = static_cast<std::size_t>(modToUTF8::kSplitBelow);
    if (source.size() <= split + kBufferSize)
        CheckCount(path, modToUTF8::CountSplit, pairs);
    if (source.size() + kBufferSize >= split && source.size() <= split + kBufferSize)
        CheckCount(path, modToUTF8::CountAutomatic, source.size() < split ? pairs : crs);

    fuzz::CheckUtf8Check(path, source);
    if (platform::OpenHandleCount() != 0)
        fuzz::Fault("the count left files open");

    // The same as UTF-16: the bytes that the count finds, and the target.
    const std::string utf16 = Widened(source, source.size() % 2 == 1);
    const fuzz::fs::path widened = fuzz::CheckConversion(utf16);
    CheckBreaks(widened, CountBreaks(utf16));
    fuzz::CheckUtf8Check(widened, utf16);
    if (platform::OpenHandleCount() != 0)
        fuzz::Fault("the count left files open");
    return 0;
}
