/*
 * Builds the German texts for a conversion that failed or looks doubtful, by appending pieces to a
 * string; no state is kept between calls, so the order of calls does not matter. FailureText joins
 * two parts: a sentence that CauseText picks from the error's cause and from the side it concerns,
 * source or target, and the numbered line of ErrorLineText. File names go in exactly as passed,
 * without quotes or shortening.
 */
#include "conversion/messages.h"

namespace modToUTF8 {

std::string CannotConvertText(std::string_view source)
{
    std::string text = "Die Datei ";
    text += source;
    text += " konnte nicht umgewandelt werden.";
    return text;
}

std::string ErrorLineText(int number, std::string_view description)
{
    std::string text = "Fehler ";
    text += std::to_string(number);
    text += ": ";
    text += description;
    return text;
}

namespace {

// What the user is told of the file that failed, by cause.
std::string CauseText(const platform::Error& e, std::string_view file, bool isTarget)
{
    // The subject of the sentence; each text appended to it has to start with a blank and a verb.
    const std::string named =
        std::string(isTarget ? "Die Zieldatei " : "Die Datei ") + std::string(file);
    switch (e.Why()) {
    case platform::Cause::InUse:
        // Holds for both sides, since a source as well as a target can be open elsewhere; the
        // causes below speak of writing and so apply to a target alone.
        return named + " wird gerade von einem anderen Programm verwendet. Schließen Sie die "
                       "Datei dort und versuchen Sie es erneut.";
    case platform::Cause::WriteProtected:
        // For a source this leaves the switch and ends at CannotConvertText, as advice about a
        // place to write to would mislead there.
        if (!isTarget)
            break;
        return named + " kann nicht geschrieben werden, weil der Datenträger schreibgeschützt ist "
                       "(etwa eine CD oder ein gesperrter USB-Stick). Kopieren Sie die Quelldatei "
                       "auf einen beschreibbaren Datenträger und wandeln Sie sie dort um.";
    case platform::Cause::FolderDenied:
        if (!isTarget)
            break;
        return named + " kann nicht angelegt werden, weil Sie in ihren Ordner nicht schreiben "
                       "dürfen. Kopieren Sie die Quelldatei in einen Ordner, in dem Sie schreiben "
                       "dürfen, und wandeln Sie sie dort um.";
    case platform::Cause::DiskFull:
        if (!isTarget)
            break;
        return named + " kann nicht geschrieben werden, weil der Datenträger voll ist. Schaffen "
                       "Sie dort Platz und versuchen Sie es erneut.";
    default:
        break;
    }
    if (isTarget)
        return named + " konnte nicht geschrieben werden.";
    return CannotConvertText(file);
}

} // namespace

std::string FailureText(const platform::Error& e, std::string_view source, std::string_view target,
                        std::string_view beforeNumber)
{
    // Any subject other than Target counts as the source, so a failure about no file still names
    // one.
    const bool isTarget = e.About() == platform::Subject::Target;
    std::string text = CauseText(e, isTarget ? target : source, isTarget);
    // Nothing else separates the two parts: with a blank here and number 75 the text runs "...
    // werden. Fehler 75: ...".
    text += beforeNumber;
    text += ErrorLineText(e.Number(), e.what());
    return text;
}

bool WorthRetrying(const platform::Error& e) noexcept
{
    return e.Why() == platform::Cause::InUse;
}

std::string AlreadyUTF8Text(std::string_view name)
{
    std::string text = "Die Datei ";
    text += name;
    text += " scheint bereits im UTF-8 Format vorzuliegen. Eine erneute Umwandlung würde "
            "Umlaute und Sonderzeichen verfälschen.";
    return text;
}

std::string UnixLineEndsText(std::string_view name)
{
    std::string text = "Die Datei ";
    text += name;
    text += " enthält Zeilenumbrüche nur im Unix-Format (LF). Bei der Umwandlung würden alle "
            "Zeilen zu einer einzigen Zeile zusammengefasst.";
    return text;
}

std::string TargetNotAFileText(std::string_view target, std::string_view what)
{
    std::string text = "Die Zieldatei ";
    text += target;
    text += " ist ";
    // Stands between "ist" and a comma, so it must be a German noun phrase with its article, such
    // as "ein Ordner".
    text += what;
    text += ", keine gewöhnliche Datei, und wird nicht ersetzt. Bitte wählen Sie einen anderen "
            "Namen für die Zieldatei.";
    return text;
}

std::string NotTextText(std::string_view name)
{
    std::string text = "Die Datei ";
    text += name;
    text += " enthält Nullzeichen und ist wahrscheinlich keine Textdatei.";
    return text;
}

std::string BadUtf16Text(bool oddLength, std::int64_t offset)
{
    std::string text = "Die Datei beginnt mit der Kennung für UTF-16 (Byte-Order-Mark), ";
    // Both choices on oddLength must agree, as they form one sentence: a file of 7 bytes, refused
    // at offset 6, gives "endet aber an der Byte-Position 6 (ab 0 gezählt) mitten in einem
    // Zeichen".
    text += oddLength ? "endet aber an der Byte-Position " : "enthält aber an der Byte-Position ";
    text += std::to_string(offset);
    text += oddLength ? " (ab 0 gezählt) mitten in einem Zeichen: Die Anzahl ihrer Bytes ist "
                        "ungerade."
                      : " (ab 0 gezählt) ein Ersatzzeichen (Surrogat) ohne sein Gegenstück.";
    // Ends in a full stop without a blank; kNothingWritten brings its own.
    return text;
}

} // namespace modToUTF8
