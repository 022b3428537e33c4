#include "conversion/conversionflow.h"

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/utf8check.h"

namespace modToUTF8 {

Outcome RunConversion(const std::filesystem::path& source, const std::string& shown, Report& report,
                      bool guarded) noexcept
{
    // A question answered Yes is not asked again when the user tries again.
    bool utf8Allowed = !guarded;
    bool unixAllowed = !guarded;
    for (;;) {
        try {
            // Converting a UTF-8 file as ANSI would garble it.
            if (!utf8Allowed && LooksLikeUTF8(source)) {
                if (!report.ConvertAnyway(AlreadyUTF8Text(shown), false))
                    return Outcome::Skipped;
                utf8Allowed = true;
            }

            // A file whose lines end in LF alone would become one line: the
            // count tells, before anything is written.
            const auto proceed = [&](const LineBreaks& breaks) {
                if (unixAllowed || !HasUnixLineEndsOnly(breaks))
                    return true;
                return unixAllowed = report.ConvertAnyway(UnixLineEndsText(shown), true);
            };
            report.Working();
            if (!ConvertToUTF8(source, proceed))
                return Outcome::Skipped;
            break;
        } catch (...) {
            if (!report.Failed())
                return Outcome::Failed;
        }
    }
    report.Converted();
    return Outcome::Converted;
}

} // namespace modToUTF8
