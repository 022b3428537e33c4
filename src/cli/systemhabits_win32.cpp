/*
 * Matches an argument against the Windows help switch and turns device and stream names into
 * exceptions with a German text. The functions share no state.
 */
#include "cli/systemhabits.h"

#include "platform/console/console.h"
#include "platform/files/devicenames.h"
#include "platform/files/error.h"

namespace cli {

bool AsksSystemHelp(const std::filesystem::path& arg)
{
    // The whole argument must match, so "/?x" gives false.
    return arg.native() == L"/?";
}

void CheckFileName(const std::filesystem::path& name)
{
    // The messages quote the last path component alone, while both checks get the whole path.
    const std::string shown = platform::ConsoleText(name.filename());
    // Tested first, so a name that passes both tests is reported as a device.
    if (platform::IsDeviceName(name))
        throw platform::Error(platform::errBadFileNameOrNumber,
                              "Der Name " + shown +
                                  " bezeichnet unter Windows ein Gerät (CON, PRN, AUX, NUL, "
                                  "COM1 bis COM9, LPT1 bis LPT9, mit jeder Dateiendung), keine "
                                  "Datei. Wählen Sie einen anderen Namen.");
    if (platform::IsStreamName(name))
        throw platform::Error(platform::errBadFileNameOrNumber,
                              "Der Name " + shown +
                                  " bezeichnet mit dem Doppelpunkt einen Datenstrom einer Datei, "
                                  "keine Datei. Geben Sie den Namen ohne Doppelpunkt an.");
}

} // namespace cli
