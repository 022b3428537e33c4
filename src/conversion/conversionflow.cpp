#include "conversion/conversionflow.h"

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/utf16lines.h"
#include "conversion/utf8check.h"

namespace modToUTF8 {

Outcome RunConversion(const std::filesystem::path& source, const std::string& shown, Report& report,
                      bool guarded, const Conversion& convert) noexcept
{
    bool onDisk = true;
    // A question answered Yes is not asked again when the user tries again.
    bool utf8Allowed = !guarded;
    bool breaksAllowed = !guarded;
    for (;;) {
        try {
            // Converting a UTF-8 file as ANSI would garble it.
            if (!utf8Allowed && LooksLikeUTF8(source)) {
                if (!report.ConvertAnyway(AlreadyUTF8Text(shown), false))
                    return Outcome::Skipped;
                utf8Allowed = true;
            }

            // A file whose lines end in LF alone would become one line, and a
            // file with NUL bytes is hardly text: the count tells, before
            // anything is written. A UTF-16 byte-order mark says what the
            // file is; nothing is asked then.
            const auto proceed = [&](const LineBreaks& breaks) {
                if (breaksAllowed || FormOf(breaks.first[0], breaks.first[1]) != TextForm::Ansi)
                    return true;
                if (breaks.nuls > 0)
                    return breaksAllowed = report.ConvertAnyway(NotTextText(shown), true);
                if (!HasUnixLineEndsOnly(breaks))
                    return true;
                return breaksAllowed = report.ConvertAnyway(UnixLineEndsText(shown), true);
            };
            report.Working();
            if (!(convert ? convert(source, proceed) : ConvertToUTF8(source, proceed, &onDisk)))
                return Outcome::Skipped;
            break;
        } catch (...) {
            if (!report.Failed())
                return Outcome::Failed;
        }
    }
    report.Converted(onDisk);
    return Outcome::Converted;
}

} // namespace modToUTF8
