#include "conversion/fileconverter.h"

#include "platform/files/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace fs = std::filesystem;
using modToUTF8::ConvertToUTF8;
using modToUTF8::FileExists;
using modToUTF8::strTargetFile;
using testfiles::FromHex;
using testfiles::Listing;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::ToHex;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

class Converter : public testing::Test {
protected:
    void SetUp() override
    {
        source = dir / "kunden.csv";
        strTargetFile = dir / "kunden-utf8.csv";
    }
    void TearDown() override { EXPECT_EQ(platform::OpenHandleCount(), 0); }

    std::string Convert(std::string_view bytes)
    {
        WriteFile(source, bytes);
        ConvertToUTF8(source);
        EXPECT_EQ(ReadFile(source), bytes) << "the source changed";
        return ReadFile(strTargetFile);
    }

    // Runs a conversion that must fail; returns its error number.
    int Failing()
    {
        const bool file = fs::is_regular_file(source);
        const std::string before = file ? ReadFile(source) : "";
        try {
            ConvertToUTF8(source);
        } catch (const platform::Error& e) {
            EXPECT_FALSE(e.Description().empty());
            EXPECT_EQ(platform::OpenHandleCount(), 0) << "files left open";
            if (file) {
                EXPECT_EQ(ReadFile(source), before) << "the source changed";
            }
            return e.Number();
        }
        ADD_FAILURE() << "the conversion did not fail";
        return 0;
    }

    TempDir dir;
    fs::path source;
};

// --- The target's format -------------------------------------------------

struct FormatCase {
    const char* name;
    const char* source;
    const char* target;
};

class Converts : public Converter, public testing::WithParamInterface<FormatCase> {};

TEST_P(Converts, SourceBytesIntoTargetBytes)
{
    EXPECT_EQ(ToHex(Convert(FromHex(GetParam().source))), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Converts,
    testing::Values(
        // Müller;Köln CR LF CR LF Ende
        FormatCase{"MuellerKoeln", "4D FC 6C 6C 65 72 3B 4B F6 6C 6E 0D 0A 0D 0A 45 6E 64 65",
                   "4D C3 BC 6C 6C 65 72 3B 4B C3 B6 6C 6E 0D 0A 45 6E 64 65 0D 0A"},
        FormatCase{"Empty", "", ""}, FormatCase{"OnlyBreaks", "0D 0A 0D 0D 0A", ""},
        FormatCase{"NoFinalBreak", "61 0D 0A 62", "61 0D 0A 62 0D 0A"},
        FormatCase{"FinalCrLfAddsNothing", "61 0D 0A", "61 0D 0A"},
        FormatCase{"BlankLinesVanish", "61 0D 0A 0D 0A 62", "61 0D 0A 62 0D 0A"},
        FormatCase{"BlanksAreNotEmpty", "20 20", "20 20 0D 0A"},
        FormatCase{"LfOnlyIsOneLine", "61 0A 62 0A", "61 0A 62 0A 0D 0A"},
        FormatCase{"LoneCr", "61 0D 62", "61 0D 0A 62 0D 0A"},
        FormatCase{"CrCrLf", "61 0D 0D 0A 62", "61 0D 0A 62 0D 0A"},
        FormatCase{"UUmlaut", "FC", "C3 BC 0D 0A"},                               // ü
        FormatCase{"EuroAndUndefined", "80 81 9D", "E2 82 AC C2 81 C2 9D 0D 0A"}, // € and C1
        FormatCase{"Nul", "00 0D 0A", "00 0D 0A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Converter, ReplacesAnExistingTargetWithoutOldBytes)
{
    WriteFile(strTargetFile, std::string(10000, 'O'));
    EXPECT_EQ(Convert("neu"), "neu\r\n");
    WriteFile(strTargetFile, "alter Inhalt");
    EXPECT_EQ(Convert(""), "");
}

TEST_F(Converter, ReplacesAHiddenTargetTooWithoutOldBytes)
{
    strTargetFile = dir / ".kunden-utf8.csv";
    WriteFile(strTargetFile, std::string(10000, 'O'));
    ASSERT_FALSE(FileExists(strTargetFile));
    EXPECT_EQ(Convert("a\r\nb"), "a\r\nb\r\n");
}

TEST_F(Converter, KeepsTheTargetPathAndLeavesNoTemporaryFile)
{
    const auto target = strTargetFile;
    Convert("x");
    EXPECT_EQ(strTargetFile, target);
    EXPECT_EQ(Listing(dir.path()), "kunden-utf8.csv\nkunden.csv\n");
}

// --- Sizes ---------------------------------------------------------------

class ManyBreaks : public Converter, public testing::WithParamInterface<int> {};

TEST_P(ManyBreaks, ConvertInFull)
{
    // Lone CRs: every one is a line break for the count and the reader.
    std::string src, expected;
    for (int i = 0; i < GetParam(); ++i) {
        src += "\xE4\r"; // ä CR
        expected += "\xC3\xA4\r\n";
    }
    src += "Ende";
    expected += "Ende\r\n";
    EXPECT_EQ(Convert(src), expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, ManyBreaks, testing::Values(32767, 32768, 120000));

TEST_F(Converter, ConvertsAHundredThousandCrLfLines)
{
    std::string src, expected;
    for (int i = 0; i < 100000; ++i) {
        const std::string row = std::to_string(i) + ";M\xFCller;K\xF6ln";
        src += row + "\r\n";
        if (i % 10 == 0)
            src += "\r\n";
        expected += std::to_string(i) + ";M\xC3\xBCller;K\xC3\xB6ln\r\n";
    }
    EXPECT_EQ(Convert(src), expected);
}

// Lines are read and encoded in pieces; their bytes must be those of the
// whole line, wherever a piece ends.
class LongLine : public Converter, public testing::WithParamInterface<std::size_t> {};

TEST_P(LongLine, ComesOutWhole)
{
    std::string line, expected;
    for (std::size_t i = 0; i < GetParam(); ++i) {
        const bool high = i % 97 == 0;
        line += high ? '\xDF' : (i % 50 == 49 ? '\n' : 'a'); // ß, LF inside the line
        expected += high ? "\xC3\x9F" : (i % 50 == 49 ? "\n" : "a");
    }
    EXPECT_EQ(Convert(line + "\r\nx\r\n" + line), expected + "\r\nx\r\n" + expected + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongLine,
                         testing::Values(4095, 4096, 4097, 8192, 3 * 1024 * 1024 + 5));

// --- Failures ------------------------------------------------------------

TEST_F(Converter, MissingSourceFailsAndWritesNothing)
{
    EXPECT_EQ(Failing(), 53);
    EXPECT_EQ(Listing(dir.path()), "");
}

TEST_F(Converter, MissingTargetFolderFails)
{
    WriteFile(source, "a");
    strTargetFile = dir / "fehlt" / "kunden-utf8.csv";
    EXPECT_EQ(Failing(), 76);
    EXPECT_EQ(Listing(dir.path()), "kunden.csv\n");
}

TEST_F(Converter, SourceThatIsAFolderFails)
{
    source = dir / "ordner.csv";
    fs::create_directory(source);
    EXPECT_EQ(Failing(), 75);
    EXPECT_FALSE(fs::exists(strTargetFile));
}

struct SelfTarget {
    const char* name;
    void (*make)(const fs::path& source, const fs::path& target);
};

class TargetIsTheSource : public Converter, public testing::WithParamInterface<SelfTarget> {};

TEST_P(TargetIsTheSource, IsRefusedAndTheSourceKeepsItsBytes)
{
    WriteFile(source, "M\xFCller\r\n\r\nK\xF6ln");
    GetParam().make(source, strTargetFile);
    EXPECT_EQ(Failing(), 75);
    EXPECT_EQ(ReadFile(source), "M\xFCller\r\n\r\nK\xF6ln");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetIsTheSource,
    testing::Values(
        SelfTarget{"SamePath", [](const fs::path& s, const fs::path&) { strTargetFile = s; }},
        SelfTarget{"HardLink",
                   [](const fs::path& s, const fs::path& t) { fs::create_hard_link(s, t); }},
        SelfTarget{"SymbolicLink",
                   [](const fs::path& s, const fs::path& t) { fs::create_symlink(s, t); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file-size limit makes the system refuse writes as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(Converter, FullDiskLeavesNoPartialTarget)
{
    std::string src;
    for (int i = 0; i < 40000; ++i)
        src += "10001;M\xFCller;J\xFCrgen;Hauptstra\xDF"
               "e 5;50667;K\xF6ln\r\n";
    WriteFile(source, src);
    WriteFile(dir / "andere.csv", "bleibt");
    int number = 0;
    {
        FileSizeLimit limit(512 * 1024);
        number = Failing();
    }
    EXPECT_EQ(number, 61);
    EXPECT_EQ(Listing(dir.path()), "andere.csv\nkunden.csv\n");
}

// --- FileExists -------------------------------------------------------------

struct ExistsCase {
    const char* name;
    const char* path;
    bool exists;
};

class FileExistsLookup : public testing::TestWithParam<ExistsCase> {};

TEST_P(FileExistsLookup, SeesOnlyOrdinaryFiles)
{
    TempDir dir;
    WriteFile(dir / "kunden-utf8.csv", "x");
    WriteFile(dir / ".versteckt-utf8.csv", "x");
    WriteFile(dir / "nurlesen-utf8.csv", "x");
    fs::permissions(dir / "nurlesen-utf8.csv", fs::perms::owner_read);
    fs::create_directory(dir / "ordner-utf8.csv");
    EXPECT_EQ(FileExists(dir / GetParam().path), GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(Table, FileExistsLookup,
                         testing::Values(ExistsCase{"Ordinary", "kunden-utf8.csv", true},
                                         ExistsCase{"ReadOnly", "nurlesen-utf8.csv", true},
                                         ExistsCase{"Hidden", ".versteckt-utf8.csv", false},
                                         ExistsCase{"Folder", "ordner-utf8.csv", false},
                                         ExistsCase{"Missing", "fehlt-utf8.csv", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
