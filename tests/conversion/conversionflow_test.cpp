/*
 * Runs RunConversion against files in a temporary folder and checks three things: the outcome, the
 * exact sequence of calls made on the report, and the target's bytes. Recorder stands in for the
 * user: it gives fixed answers and appends each call to one string, so order and wording are
 * compared together. The target path travels through the global strTargetFile, which a test has to
 * set before it starts a conversion.
 */
#include "conversion/conversionflow.h"

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "platform/files/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>

namespace {

using modToUTF8::Outcome;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

// Writes down each call of a request, in order, and answers the guards'
// questions with `answer`.
class Recorder : public modToUTF8::Report {
public:
    explicit Recorder(bool answer) : answer_(answer) {}

    bool ConvertAnyway(const std::string& text, bool working) override
    {
        calls += std::string(working ? "ask-working(" : "ask(") + text + ") ";
        return answer_;
    }
    void Working() override { calls += "working "; }
    // The error text is read from CurrentError during the call, so it belongs to the failure being
    // reported.
    bool Failed() override
    {
        calls += "failed(" + platform::CurrentError().Description() + ") ";
        // The old value is tested and the count lowered in either case: with retries at 2, two
        // calls return true and the third returns false.
        if (retries-- <= 0)
            return false;
        // Runs after the count was lowered, so mend sees how many retries are left. An empty
        // std::function would throw if called.
        if (mend)
            mend();
        return true;
    }
    void Converted(bool) override { calls += "converted "; }

    std::string calls;
    int retries = 0;            // how often Failed asks to try again
    std::function<void()> mend; // what the user does before trying again

private:
    bool answer_;
};

struct FlowCase {
    const char* name;
    const char* source;
    bool answer;  // to a guard's question
    bool guarded; // false: as with --force
    Outcome outcome;
    const char* calls;  // with the guard's text as {utf8} or {lf}
    const char* target; // "" when none is written
};

// googletest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const FlowCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kName = "kunden.csv";

// Fills in the guards' texts at run time, so the table holds only placeholders and follows the
// wording in messages.h.
std::string Expand(std::string calls)
{
    const auto put = [&](const std::string& key, const std::string& text) {
        // Each search starts at the beginning again, so a text must not contain its own key or the
        // loop would not end.
        for (auto at = calls.find(key); at != std::string::npos; at = calls.find(key))
            calls.replace(at, key.size(), text);
    };
    put("{utf8}", modToUTF8::AlreadyUTF8Text(kName));
    put("{lf}", modToUTF8::UnixLineEndsText(kName));
    return calls;
}

class Flow : public testing::TestWithParam<FlowCase> {};

// In the table, Plain loses its blank line. Utf8AnsweredYes encodes C3 BC a second time, as two
// Windows-1252 characters, giving C3 83 C2 BC. In LfOnlyAnsweredYes a lone LF ends no line, so
// "a\nb\n" is one line and gets a single CR LF at its end.
TEST_P(Flow, AsksReportsAndConvertsInOrder)
{
    const FlowCase& c = GetParam();
    TempDir dir;
    const auto source = dir.path() / kName;
    WriteFile(source, c.source);
    modToUTF8::strTargetFile = dir.path() / "kunden-utf8.csv";
    Recorder report(c.answer);
    EXPECT_EQ(modToUTF8::RunConversion(source, kName, report, c.guarded), c.outcome);
    EXPECT_EQ(report.calls, Expand(c.calls));
    // An empty string means that no file may exist, so a row cannot expect an empty target.
    if (*c.target)
        EXPECT_EQ(ReadFile(modToUTF8::strTargetFile), c.target);
    else
        EXPECT_FALSE(std::filesystem::exists(modToUTF8::strTargetFile));
    EXPECT_EQ(platform::OpenHandleCount(), 0);
}

// "M\xFC" is Mü in Windows-1252; "M\xC3\xBC" is Mü in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, Flow,
    testing::Values(FlowCase{"Plain", "M\xFC\r\n\r\nb\r\n", true, true, Outcome::Converted,
                             "working converted ", "M\xC3\xBC\r\nb\r\n"},
                    FlowCase{"Utf8AnsweredNo", "M\xC3\xBC\r\n", false, true, Outcome::Skipped,
                             "ask({utf8}) ", ""},
                    FlowCase{"Utf8AnsweredYes", "M\xC3\xBC\r\n", true, true, Outcome::Converted,
                             "ask({utf8}) working converted ", "M\xC3\x83\xC2\xBC\r\n"},
                    FlowCase{"LfOnlyAnsweredNo", "a\nb\n", false, true, Outcome::Skipped,
                             "working ask-working({lf}) ", ""},
                    FlowCase{"LfOnlyAnsweredYes", "a\nb\n", true, true, Outcome::Converted,
                             "working ask-working({lf}) converted ", "a\nb\n\r\n"},
                    FlowCase{"BothUnguarded", "M\xC3\xBC\na\n", false, false, Outcome::Converted,
                             "working converted ", "M\xC3\x83\xC2\xBC\na\n\r\n"}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST(FlowFails, ReportsInsideTheFailureAndWritesNothing)
{
    TempDir dir;
    modToUTF8::strTargetFile = dir.path() / "fehlt-utf8.csv";
    Recorder report(true);
    EXPECT_EQ(modToUTF8::RunConversion(dir.path() / "fehlt.csv", "fehlt.csv", report),
              Outcome::Failed);
    // rfind from position 0 matches only at the start: the failure has to be the first call, with
    // no question or working before it.
    EXPECT_EQ(report.calls.rfind("failed(", 0), 0u) << report.calls;
    EXPECT_FALSE(std::filesystem::exists(modToUTF8::strTargetFile));
}

// Trying again after the user mended the cause converts without asking
// again what was answered Yes; a failure not mended is reported again.
TEST(FlowFails, TriesAgainWithTheAnswersGiven)
{
    TempDir dir;
    const auto source = dir.path() / kName;
    WriteFile(source, "M\xC3\xBC\na\n"); // UTF-8, and lines ending in LF alone
    modToUTF8::strTargetFile = dir.path() / "kunden-utf8.csv";
    // A folder under the target's name makes the conversion fail after the UTF-8 question was
    // answered.
    std::filesystem::create_directory(modToUTF8::strTargetFile); // in the way
    Recorder report(true);
    report.retries = 2;
    report.mend = [&] {
        // retries is 1 at the first failure, so the folder stays and the second try fails too; at
        // the second it is 0 and the folder goes, so the third try succeeds.
        if (report.retries == 0) // the second time only
            std::filesystem::remove(modToUTF8::strTargetFile);
    };
    EXPECT_EQ(modToUTF8::RunConversion(source, kName, report), Outcome::Converted);
    const std::string failed =
        "failed(Unter dem Namen der Zieldatei gibt es bereits einen Ordner.) ";
    // Each try reports working again, but the UTF-8 question appears once. The LF question comes
    // only in the third try, since the first two fail before reaching it.
    EXPECT_EQ(report.calls, Expand("ask({utf8}) working " + failed + "working " + failed +
                                   "working ask-working({lf}) converted "));
    EXPECT_EQ(ReadFile(modToUTF8::strTargetFile), "M\xC3\x83\xC2\xBC\na\n\r\n");
    EXPECT_EQ(platform::OpenHandleCount(), 0);
}

} // namespace
