#include "conversion/command/conversioncommand.h"

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/targetname.h"
#include "platform/files/error.h"
#include "platform/windowing/mousepointer.h"
#include "platform/windowing/msgbox.h"

#include <QDir>

#include <new>

namespace modToUTF8 {

namespace {

std::u16string Join(const QString& folder, const std::u16string& name)
{
    return JoinPath<char16_t>(folder.toStdU16String(), name,
                              static_cast<char16_t>(QDir::separator().unicode()));
}

void ReportFailure(const std::u16string& source, int number, const std::string& description)
{
    platform::SetMousePointer(platform::PointerDefault);
    const std::string text = CannotConvertText(QString::fromStdU16String(source).toStdString()) +
                             "\n" + ErrorLineText(number, description);
    platform::MsgBox(QString::fromStdString(text), platform::StyleCritical);
}

} // namespace

void ConvertSelectedFile(int index, const QString& folder, const QString& fileName)
{
    if (index == -1) {
        platform::MsgBox(QStringLiteral("Bitte wählen Sie die Datei aus, welche Sie in das UTF-8 "
                                        "Format umwandeln wollen."),
                         platform::StyleInformation, QStringLiteral("Keine Datei ausgewählt"));
        return;
    }

    const std::u16string name = fileName.toStdU16String();
    const auto target = TargetFileName<char16_t>(name);
    if (!target) {
        // Only a target formed from this selection may be written.
        platform::MsgBox(
            QString::fromUtf8(kOnlyCsvAndTxt.data(), static_cast<qsizetype>(kOnlyCsvAndTxt.size())),
            platform::StyleInformation);
        return;
    }
    strTargetFile = Join(folder, *target);

    platform::SetMousePointer(platform::PointerHourglass);
    const std::u16string source = Join(folder, name);
    try {
        ConvertToUTF8(source);
    } catch (const platform::Error& e) {
        ReportFailure(source, e.Number(), e.what());
        return;
    } catch (const std::bad_alloc&) {
        ReportFailure(source, platform::errOutOfMemory,
                      platform::ErrorText(platform::errOutOfMemory));
        return;
    }

    platform::MsgBox(QStringLiteral("Ihre Datei wurde erfolgreich umgewandelt und unter dem "
                                    "folgenden Namen auf Ihrem Computer gespeichert: ") +
                     platform::PathText(strTargetFile));
    platform::SetMousePointer(platform::PointerDefault);
}

} // namespace modToUTF8
