// Which names Windows takes for devices or for streams of a file.

#include "platform/files/devicenames.h"

#include <gtest/gtest.h>

namespace {

// Both flags are checked for every row, so a device row also states that the name is no stream. No
// row sets both: "nul:x" counts as a stream and not as a device.
struct NameCase {
    const char* name;
    const char* path;
    bool device;
    bool stream;
};

class Names : public testing::TestWithParam<NameCase> {};

TEST_P(Names, AreDevicesOrStreamsAsWindowsTakesThem)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(platform::IsDeviceName(c.path), c.device) << c.path;
    EXPECT_EQ(platform::IsStreamName(c.path), c.stream) << c.path;
}

// The device rows ask for the last part of the path, cut at its first dot, without trailing blanks
// and in any letter case: "aux  .csv" gives aux, "nul.txt.csv" gives nul. Ports need exactly one
// digit from 1 to 9, so com0 and com10 are plain names.
INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    testing::Values(NameCase{"Console", "con", true, false},
                    NameCase{"ConsoleWithEnding", "CON.csv", true, false},
                    NameCase{"NullWithTwoEndings", "nul.txt.csv", true, false},
                    NameCase{"BlanksBeforeTheEnding", "aux  .csv", true, false},
                    NameCase{"Printer", "Prn.TXT", true, false},
                    NameCase{"FirstAndLastSerialPort", "com1.csv", true, false},
                    NameCase{"LastPrinterPort", "LPT9.csv", true, false},
                    NameCase{"InAFolder", "export/com2.csv", true, false},
                    NameCase{"PortZero", "com0.csv", false, false},
                    NameCase{"PortTen", "com10.csv", false, false},
                    NameCase{"LongerName", "console.csv", false, false},
                    NameCase{"ShorterName", "co.csv", false, false},
                    NameCase{"DeviceAsFolder", "con/kunden.csv", false, false},
                    NameCase{"DeviceAfterTheDot", "kunden.con", false, false},
                    NameCase{"UnnamedStream", "kunden.csv::$DATA", false, true},
                    NameCase{"NamedStream", "kunden.csv:Zone.Identifier", false, true},
                    NameCase{"StreamOfADevice", "nul:x", false, true},
                    NameCase{"PlainFile", "kunden.csv", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// A drive's colon belongs to no file name.
TEST(Names, DriveIsNoStream)
{
    // The colon directly after a single drive letter is passed over even when no backslash
    // follows, while the one in "kunden.csv:Zone.Identifier" marks a stream.
    EXPECT_FALSE(platform::IsStreamName("C:kunden.csv"));
    EXPECT_FALSE(platform::IsStreamName("C:\\Daten\\kunden.csv"));
    // The device is found behind a drive and backslashes too, as the last part of the path
    // decides.
    EXPECT_TRUE(platform::IsDeviceName("C:\\Daten\\con.csv"));
}
#endif

} // namespace
