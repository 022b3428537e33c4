// The window program's conversion as its start-up sets it up, for the test
// that ends it by a signal halfway: converts FILE of FOLDER as the main
// window's button does. "named" makes the new target a named file, as on a
// file system without unnamed files.
//
//     zf_signal_child FOLDER FILE [named]

#include "conversion/command/conversioncommand.h"
#include "platform/desktop/application.h"
#include "platform/files/files.h"
#include "shell/startup.h"

#include <cstring>

int main(int argc, char* argv[])
{
    shell::EndOnSignals();
    if (argc < 3)
        return 2;
    platform::UseUnnamedFiles(!(argc > 3 && std::strcmp(argv[3], "named") == 0));
    platform::Application app(argc, argv);
    shell::SetUpApplication();
    // The message box that follows a complete conversion waits for a click.
    modToUTF8::ConvertSelectedFile(0, QString::fromLocal8Bit(argv[1]),
                                   QString::fromLocal8Bit(argv[2]));
    return 0;
}
