// Zeichenfluss: converts ANSI text and CSV files to UTF-8 for a CRM import.
// The splash window comes first; everything else follows from its handlers.

#include "platform/desktop/application.h"
#include "platform/desktop/display.h"
#include "platform/windowing/forms.h"
#include "shell/openscreen.h"
#include "shell/startup.h"

#include <exception>
#include <iostream>

int main(int argc, char* argv[])
{
    shell::EndOnSignals();
    // As the user set them: ChoosePlatform sets QT_QPA_PLATFORM itself.
    const platform::DisplaySettings settings = platform::DisplaySettingsOfEnvironment();
    if (!platform::ChoosePlatform()) {
        std::cerr << platform::NoDisplayMessage(settings, platform::HasPlatformPlugin) << '\n';
        return 1;
    }
    platform::Application app(argc, argv);
    shell::SetUpApplication();
    try {
        platform::Forms<Openscreen>::Load();
    } catch (...) {
        platform::ReportUnhandledError(std::current_exception());
        return 1;
    }
    return platform::Application::exec();
}
