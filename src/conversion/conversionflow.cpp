#include "conversion/conversionflow.h"

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/utf8check.h"

namespace modToUTF8 {

Outcome RunConversion(const std::filesystem::path& source, const std::string& shown, Report& report,
                      bool guarded, const Conversion& convert) noexcept
{
    try {
        // Converting a UTF-8 file as ANSI would garble it.
        if (guarded && LooksLikeUTF8(source) &&
            !report.ConvertAnyway(AlreadyUTF8Text(shown), false))
            return Outcome::Skipped;

        // A file whose lines end in LF alone would become one line: the
        // count tells, before anything is written.
        const auto proceed = [&](const LineBreaks& breaks) {
            return !guarded || !HasUnixLineEndsOnly(breaks) ||
                   report.ConvertAnyway(UnixLineEndsText(shown), true);
        };
        report.Working();
        if (!(convert ? convert(source, proceed) : ConvertToUTF8(source, proceed)))
            return Outcome::Skipped;
    } catch (...) {
        report.Failed();
        return Outcome::Failed;
    }
    report.Converted();
    return Outcome::Converted;
}

} // namespace modToUTF8
