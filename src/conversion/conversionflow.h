#pragma once

// One conversion request as the window and the command-line converter run
// it: the guards, the conversion and the report, told to the user in the
// caller's own way (message boxes, standard error).

#include "conversion/linecounter.h"

#include <filesystem>
#include <functional>
#include <string>

namespace modToUTF8 {

// What came of a request.
enum class Outcome {
    Converted,
    Failed,
    Skipped, // a guard's question answered No
};

// How a request tells the user what happens.
class Report {
public:
    virtual ~Report() = default;

    // A guard's question: `text` names the file and says what it found.
    // Returns whether to convert anyway. `working` tells whether the
    // conversion has begun (the hourglass is up).
    virtual bool ConvertAnyway(const std::string& text, bool working) = 0;

    // The conversion begins: it may take a while.
    virtual void Working() = 0;

    // A step failed. Called inside the handler of the failure, where
    // platform::CurrentError() gives its number, text and the file it is
    // about. Returns whether to try the conversion again (the user has
    // mended the cause); the guards' answers so far stand.
    virtual bool Failed() = 0;

    // The target strTargetFile is complete. The last call of a request.
    // `onDisk` false: its folder could not be brought to the disk, so a
    // power cut may still lose it (kMayNotBeOnDisk).
    virtual void Converted(bool onDisk) = 0;
};

// Where a request's conversion writes, if not to strTargetFile: converts
// `source` as ConvertToUTF8 does, asking `proceed` with its line breaks
// before anything is written; returns false when it said no.
using Conversion = std::function<bool(const std::filesystem::path& source,
                                      const std::function<bool(const LineBreaks&)>& proceed)>;

// Converts `source` into strTargetFile, which the caller has named (or by
// `convert`, where given): first the check for a source that is UTF-8
// already, then the conversion, whose count also tells whether the lines
// end in LF alone; a guard that finds its case asks `report` before
// anything is written; without `guarded` nothing is checked or asked.
// `shown` is the name the guards' texts give the source. Throws nothing.
Outcome RunConversion(const std::filesystem::path& source, const std::string& shown, Report& report,
                      bool guarded = true, const Conversion& convert = {}) noexcept;

} // namespace modToUTF8
