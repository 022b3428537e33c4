#include "conversion/conversionflow.h"

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "conversion/utf8check.h"

namespace modToUTF8 {

Outcome RunConversion(const std::filesystem::path& source, const std::string& shown, Report& report,
                      bool guarded) noexcept
{
    bool onDisk = true;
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
        if (!ConvertToUTF8(source, proceed, &onDisk))
            return Outcome::Skipped;
    } catch (...) {
        report.Failed();
        return Outcome::Failed;
    }
    report.Converted(onDisk);
    return Outcome::Converted;
}

} // namespace modToUTF8
