#include "conversion/command/conversioncommand.h"

#include "conversion/conversionflow.h"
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

// Tells of the failure `e` with the stop icon; one that the user can mend
// (a file that another program holds) with Retry and Cancel. Returns
// whether the user chose Retry.
bool ReportFailure(const std::u16string& source, const platform::Error& e)
{
    platform::SetMousePointer(platform::PointerDefault);
    const std::string text = FailureText(e, QString::fromStdU16String(source).toStdString(),
                                         platform::PathText(strTargetFile).toStdString(), "\n");
    const bool retryable = WorthRetrying(e);
    const int style = platform::StyleCritical + (retryable ? platform::StyleRetryCancel : 0);
    return platform::MsgBox(QString::fromStdString(text), style) == platform::AnswerRetry &&
           retryable;
}

// The request told in message boxes, under the hourglass while it works.
class BoxReport : public Report {
public:
    explicit BoxReport(const std::u16string& source) : source_(source) {}

    // `text` followed by the question whether to convert anyway, Yes or
    // No, No the default; the hourglass makes way for the question.
    bool ConvertAnyway(const std::string& text, bool working) override
    {
        if (working)
            platform::SetMousePointer(platform::PointerDefault);
        const std::string question = text + " " + std::string(kConvertAnyway);
        // Any answer other than Yes counts as No and leaves the file unconverted.
        const bool yes = platform::MsgBox(QString::fromStdString(question),
                                          platform::StyleYesNo + platform::StyleQuestion +
                                              platform::StyleDefaultButton2) == platform::AnswerYes;
        // After No the pointer stays at the default: RunConversion then returns Skipped without
        // another call to the report, so nothing later would take an hourglass down.
        if (working && yes)
            platform::SetMousePointer(platform::PointerHourglass);
        return yes;
    }

    void Working() override { platform::SetMousePointer(platform::PointerHourglass); }

    bool Failed() override { return ReportFailure(source_, platform::CurrentError()); }

    void Converted(bool onDisk) override
    {
        QString text = QStringLiteral("Ihre Datei wurde erfolgreich umgewandelt und unter dem "
                                      "folgenden Namen auf Ihrem Computer gespeichert: ") +
                       platform::PathText(strTargetFile);
        if (!onDisk)
            text += QStringLiteral("\n\n") +
                    QString::fromUtf8(kMayNotBeOnDisk.data(),
                                      static_cast<qsizetype>(kMayNotBeOnDisk.size()));
        platform::MsgBox(text);
        platform::SetMousePointer(platform::PointerDefault);
    }

private:
    // Only a reference: the string must outlive the report, as the local `source` in
    // ConvertSelectedFile does.
    const std::u16string& source_;
};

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
    const std::u16string source = Join(folder, name);
    BoxReport report(source);
    // A name the system cannot spell (a lone surrogate) fails already here.
    std::filesystem::path path;
    try {
        strTargetFile = Join(folder, *target);
        path = source;
    } catch (...) {
        // Nothing to try again: the name itself is wrong.
        ReportFailure(source, platform::CurrentError());
        return;
    }
    RunConversion(path, fileName.toStdString(), report);
}

} // namespace modToUTF8
