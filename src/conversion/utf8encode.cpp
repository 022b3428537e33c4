// The encoder's front: the table of the ANSI code page, the kernels this
// processor and code page can run, and the calls that go to the chosen one.

#include "conversion/utf8encode.h"

#include "conversion/cpu.h"
#include "conversion/utf8encode_kernels.h"
#include "conversion/utf8form.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace modToUTF8 {

namespace encode {

namespace {

AnsiTables MakeTables()
{
    AnsiTables t{};
    const platform::CodePage& cp = platform::AnsiCodePage();
    t.latin1 = true;
    for (std::size_t b = 0; b < 256; ++b) {
        // No single-byte code page gives a surrogate; were one to, U+FFFD
        // would keep the target well-formed.
        const char32_t c = cp[b] >= 0xD800 && cp[b] <= 0xDFFF ? char32_t{0xFFFD} : cp[b];
        std::uint8_t bytes[4] = {};
        t.utf8[b][3] = static_cast<std::uint8_t>(PutUtf8Form(c, bytes) - bytes);
        std::memcpy(t.utf8[b], bytes, 3);
        if ((b < 0x80 || b >= 0xA0) && cp[b] != b)
            t.latin1 = false;
    }
    for (std::size_t i = 0; i < 32; ++i) {
        const auto& e = t.utf8[0x80 + i];
        t.first[i] = e[0];
        t.second[i] = e[1];
        t.third[i] = e[2];
        t.length[i] = e[3];
    }
    return t;
}

} // namespace

const AnsiTables& Tables() noexcept
{
    static const AnsiTables tables = MakeTables();
    return tables;
}

} // namespace encode

namespace {

std::vector<AnsiEncoderInfo> Choose()
{
    std::vector<AnsiEncoderInfo> c{{"plain", encode::plain::EncodeAnsi}};
    [[maybe_unused]] const bool latin1 = encode::Tables().latin1;
#if defined(ZF_SSE2)
    c.push_back({"sse2", encode::sse2::EncodeAnsi});
    if (latin1 && HasAvx2())
        c.push_back({"avx2", encode::avx2::EncodeAnsi});
#elif defined(ZF_NEON)
    if (latin1)
        c.push_back({"neon", encode::neon::EncodeAnsi});
#endif
    return c;
}

} // namespace

std::span<const AnsiEncoderInfo> AnsiEncoders()
{
    static const std::vector<AnsiEncoderInfo> choice = Choose();
    return choice;
}

namespace {

// The encoder EncodeUTF8 calls: first one that looks the choice up and puts
// it here, so that later calls cost one load.
std::uint8_t* Resolve(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept;
std::atomic<AnsiEncoder> g_ansi{Resolve};

std::uint8_t* Resolve(const std::uint8_t* in, std::size_t n, std::uint8_t* out) noexcept
{
    const AnsiEncoder chosen = AnsiEncoders().back().encode;
    g_ansi.store(chosen, std::memory_order_relaxed);
    return chosen(in, n, out);
}

} // namespace

std::uint8_t* EncodeUTF8(AnsiText text, std::uint8_t* out) noexcept
{
    return g_ansi.load(std::memory_order_relaxed)(
        reinterpret_cast<const std::uint8_t*>(text.bytes.data()), text.bytes.size(), out);
}

} // namespace modToUTF8
