// Throughput of the conversion's parts on their own, counted in source
// bytes. First StringToUTF8 on blocks of lines as the converter hands them
// on: a block of kLineBlock bytes, and a single line. Then each ANSI
// encoder over samples cut line by line, the converter's worst case; the
// check for a source that is UTF-8 already, on the files it reads to their
// end, beside the whole converter on a file of the same size; and the count
// and hash that both passes take of every byte.

#include "conversion/blockhash.h"
#include "conversion/fileconverter.h"
#include "conversion/lineblock.h"
#include "conversion/linecounter.h"
#include "conversion/sizes.h"
#include "conversion/utf8check.h"
#include "conversion/utf8encode.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A typical record of a CRM export: about 100 characters, a few umlauts.
constexpr std::u16string_view kLine =
    u"100472;Frau;Jürgen;Müller-Lüdenscheidt;Hauptstraße 12;80331;München;+49 89 123456;"
    u"1.250,00 €;„Stammkundin“";

// Repeats kLine up to exactly `n` characters.
std::u16string Piece(std::size_t n)
{
    std::u16string text;
    while (text.size() < n)
        text += kLine;
    text.resize(n);
    return text;
}

// The Windows-1252 bytes of `text`, as the file holds them.
std::string ToAnsi(std::u16string_view text)
{
    const auto& page = platform::Windows1252();
    std::string bytes;
    for (const char16_t c : text) {
        const auto at = std::find(page.begin(), page.end(), c);
        bytes += static_cast<char>(static_cast<unsigned char>(at - page.begin()));
    }
    return bytes;
}

// StringToUTF8 on `text` with CR LF behind each copy of kLine, as one
// run of lines.
void EncodeLines(benchmark::State& state, std::u16string text)
{
    const std::string bytes = ToAnsi(text);
    std::vector<std::uint8_t> out(modToUTF8::LinesRoom(bytes.size()));
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (auto _ : state) {
        modToUTF8::LineState lines;
        std::uint8_t* end = modToUTF8::StringToUTF8(lines, in, bytes.size(), out.data());
        end = modToUTF8::FinishLines(lines, end);
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// `n` bytes of lines of kLine, each with CR LF.
std::u16string Lines(std::size_t n)
{
    std::u16string text;
    while (text.size() < n)
        text += std::u16string(kLine) + u"\r\n";
    text.resize(n);
    return text;
}

// The UTF-8 bytes of `ansi`, through the ANSI encoder.
std::string ToUtf8(const std::string& ansi)
{
    std::string bytes(modToUTF8::EncodeRoom(ansi.size()), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    bytes.resize(static_cast<std::size_t>(modToUTF8::EncodeUTF8({ansi}, out) - out));
    return bytes;
}

// A file of `record` and CR LF, again and again, in the temporary folder,
// removed at exit.
class LineFile {
public:
    explicit LineFile(const std::string& record)
        : path_(fs::temp_directory_path() /
                ("zf-bench-" + std::to_string(std::random_device{}()) + ".csv"))
    {
        const std::string line = record + "\r\n";
        std::ofstream out(path_, std::ios::binary);
        for (std::size_t n = 0; n < kSize; n += line.size())
            out << line;
        out.close();
        size_ = static_cast<std::int64_t>(fs::file_size(path_));
    }
    ~LineFile()
    {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    std::int64_t Size() const { return size_; }

private:
    static constexpr std::size_t kSize = 8u << 20;
    fs::path path_;
    std::int64_t size_ = 0;
};

const LineFile& TheLineFile()
{
    static const LineFile file(ToAnsi(kLine));
    return file;
}

const LineFile& TheUtf8File()
{
    static const LineFile file(ToUtf8(ToAnsi(kLine)));
    return file;
}

const LineFile& TheAsciiFile()
{
    static const LineFile file(
        "100472;Frau;Juergen;Mueller-Luedenscheidt;Hauptstrasse 12;80331;Muenchen;"
        "+49 89 123456;1.250,00 EUR;\"Stammkundin\"");
    return file;
}

// The text a line at a time, each with its CR LF, at most kLineBlock
// characters: the shape of the converter's worst case, where every line
// break needs a look of its own (an empty line or a lone CR behind each)
// and each line goes to the encoder alone. Runs of CR LF lines it hands
// on whole.
std::vector<std::string_view> Pieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        std::size_t n = std::min<std::size_t>(text.find('\r'), modToUTF8::kLineBlock);
        n = std::min(n == text.find('\r') ? n + 2 : n, text.size());
        pieces.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return pieces;
}

// One encoder over a sample, piece by piece into a write buffer as the
// converter's; counts the sample's bytes.
void EncodeSample(benchmark::State& state, modToUTF8::AnsiEncoder encode, std::string sample)
{
    const auto pieces = Pieces(sample);
    std::vector<std::uint8_t> buffer(platform::kBufferSize);
    for (auto _ : state) {
        std::uint8_t* out = buffer.data();
        for (const auto piece : pieces) {
            if (static_cast<std::size_t>(buffer.data() + buffer.size() - out) <
                modToUTF8::EncodeRoom(modToUTF8::kLineBlock + 2))
                out = buffer.data();
            out = encode(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), out);
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.size()));
}

// EncodeFile/KIND/ENCODER for every encoder the processor runs, on the first
// 8 MiB of the files that ZF_BENCH_SAMPLES names (KIND=PATH,...), else on
// kLine repeated.
const bool kSamplesRegistered = [] {
    std::vector<std::pair<std::string, std::string>> samples;
    if (const char* list = std::getenv("ZF_BENCH_SAMPLES")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const auto item = rest.substr(0, rest.find(','));
            rest.remove_prefix(std::min(rest.size(), item.size() + 1));
            const auto eq = item.find('=');
            std::ifstream in(std::string(item.substr(eq + 1)), std::ios::binary);
            std::string bytes(8u << 20, '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
            samples.emplace_back(std::string(item.substr(0, eq)), std::move(bytes));
        }
    } else {
        std::string lines;
        while (lines.size() < (1u << 20))
            lines += ToAnsi(kLine) + "\r\n";
        samples.emplace_back("line", lines);
    }
    for (const auto& [kind, bytes] : samples)
        for (const auto& e : modToUTF8::AnsiEncoders())
            benchmark::RegisterBenchmark(("EncodeFile/" + kind + "/" + e.name).c_str(),
                                         EncodeSample, e.encode, bytes);
    return true;
}();

// The check on a file that it reads to its end: UTF-8 text, or ASCII alone.
// (An ANSI file with umlauts stops it at the first one.)
void CheckUtf8(benchmark::State& state, const LineFile& (*file)(), bool verdict)
{
    const LineFile& f = file();
    for (auto _ : state) {
        if (modToUTF8::LooksLikeUTF8(f.Path()) != verdict)
            state.SkipWithError("wrong verdict");
    }
    state.SetBytesProcessed(state.iterations() * f.Size());
}

// The whole converter on the ANSI file, for comparison with the check.
void Convert(benchmark::State& state)
{
    const LineFile& file = TheLineFile();
    modToUTF8::strTargetFile = file.Path();
    modToUTF8::strTargetFile.replace_extension(".out.csv");
    for (auto _ : state)
        modToUTF8::ConvertToUTF8(file.Path());
    state.SetBytesProcessed(state.iterations() * file.Size());
    std::error_code ec;
    fs::remove(modToUTF8::strTargetFile, ec);
}

// What both passes do to every byte they read besides the conversion: the
// count of CRs, LFs and NULs and the hash, on the ANSI file's bytes in
// memory, a block of the converter's size at a time, by each kernel that
// the processor runs (CountAndHashAt/ansi/KERNEL; the last is the one the
// conversion takes).
void CountAndHash(benchmark::State& state, modToUTF8::BlockCounter kernel)
{
    const std::string bytes = ToAnsi(Piece(8 << 20));
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (auto _ : state) {
        modToUTF8::BlockCounts sum;
        for (std::size_t at = 0; at < bytes.size(); at += modToUTF8::kLineBlock) {
            const modToUTF8::BlockCounts found = modToUTF8::CountAndHashAt(
                kernel, static_cast<std::int64_t>(at),
                {p + at, std::min(modToUTF8::kLineBlock, bytes.size() - at)});
            sum.crs += found.crs;
            sum.hash += found.hash;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

const bool kCountersRegistered = [] {
    for (const auto& c : modToUTF8::BlockCounters())
        benchmark::RegisterBenchmark((std::string("CountAndHashAt/ansi/") + c.name).c_str(),
                                     CountAndHash, c.count)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_CAPTURE(EncodeLines, line, std::u16string(kLine) + u"\r\n")->Name("StringToUTF8/line");
BENCHMARK_CAPTURE(EncodeLines, block, Lines(modToUTF8::kLineBlock))->Name("StringToUTF8/block");
BENCHMARK_CAPTURE(CheckUtf8, utf8, TheUtf8File, true)
    ->Name("LooksLikeUTF8/utf8")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CheckUtf8, ascii, TheAsciiFile, false)
    ->Name("LooksLikeUTF8/ascii")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Convert)->Name("ConvertToUTF8/ansi")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
