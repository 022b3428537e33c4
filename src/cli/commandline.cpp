/*
 * Reads the argument words from left to right in one loop and fills a CommandLine, looking up each
 * option in one table that serves both long names and single letters. Small lambdas inside the
 * reader share the result and the word index, so an option that needs a value can consume the
 * following word. Help or version returns at once with whatever was gathered so far. Only a
 * reading that reaches the last word has its files checked against the options, and every refusal
 * leaves as a WrongCall with German text.
 */
#include "cli/commandline.h"

#include "cli/systemhabits.h"
#include "platform/console/console.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace fs = std::filesystem;

namespace cli {

namespace {

enum class Option { Output, Quiet, Force, Help, Version };

// Each option's long name and short letter.
struct Spelling {
    Option option;
    std::string_view name;
    char letter;
};

// The five names begin with different letters, so one letter is enough as a prefix: --v finds
// "version".
constexpr std::array kOptions = {
    Spelling{Option::Force, "force", 'f'},     Spelling{Option::Help, "help", 'h'},
    Spelling{Option::Output, "output", 'o'},   Spelling{Option::Quiet, "quiet", 'q'},
    Spelling{Option::Version, "version", 'V'},
};

// The long option that `written` (after "--", before "=") names: its full
// name, or a prefix that only one name has.
const Spelling& LongOption(const std::string& written)
{
    const Spelling* found = nullptr;
    std::string candidates;
    int count = 0;
    for (const Spelling& s : kOptions) {
        if (s.name == written)
            return s;
        // An empty name, as in "--=x", would be a prefix of every entry; it is kept out here and
        // so ends as an unknown option.
        if (!written.empty() && s.name.starts_with(written)) {
            found = &s;
            candidates += (count++ == 0 ? "--" : ", --") + std::string(s.name);
        }
    }
    if (count == 0)
        throw WrongCall("unbekannte Option: --" + written);
    if (count > 1)
        throw WrongCall("Die Option --" + written + " ist mehrdeutig: " + candidates);
    return *found;
}

const Spelling* ShortOption(fs::path::value_type letter)
{
    const auto it = std::find_if(kOptions.begin(), kOptions.end(), [letter](const Spelling& s) {
        return static_cast<fs::path::value_type>(s.letter) == letter;
    });
    // Points into the constant table, so it stays valid; null leaves the wording of the error to
    // the caller, which has the whole word.
    return it == kOptions.end() ? nullptr : &*it;
}

// A file list that the options cannot serve.
void CheckFiles(const CommandLine& line)
{
    const bool filter =
        std::find(line.files.begin(), line.files.end(), fs::path("-")) != line.files.end();
    // Must stay: the caller in main.cpp takes files.front() without asking whether there is one.
    if (line.files.empty())
        throw WrongCall("keine Datei angegeben (- wandelt die Standardeingabe um)");
    if (filter && line.files.size() > 1)
        throw WrongCall("- (die Standardeingabe) kann nur als einzige DATEI angegeben werden.");
    // "-o -" together with "-" passes, since it names the output that the filter writes to anyway.
    if (filter && line.output && *line.output != fs::path("-"))
        throw WrongCall("- (die Standardeingabe) wird immer auf die Standardausgabe "
                        "geschrieben, nicht mit -o.");
    if (line.output && line.files.size() > 1)
        throw WrongCall("Mit -o (--output) kann nur eine DATEI angegeben werden.");
}

} // namespace

CommandLine ReadCommandLine(const std::vector<fs::path>& args)
{
    CommandLine line;
    bool onlyFiles = false;
    // Shared with nextWord, which moves it on so that the loop does not read an option's value
    // again as a word of its own.
    std::size_t i = 0;
    // The target, given as `value` to the option spelt `spelt`.
    const auto takeOutput = [&](const std::string& spelt, const fs::path* value) {
        // Null means that no word followed; empty comes from "--output=" or from an empty
        // argument.
        if (value == nullptr || value->empty())
            throw WrongCall("Die Option " + spelt + " braucht den Namen der Zieldatei.");
        if (line.output)
            throw WrongCall("Die Option -o (--output) ist mehrfach angegeben.");
        line.output = *value;
    };
    // The next word as an option's value; none after the last.
    const auto nextWord = [&]() -> const fs::path* {
        // The word is taken whatever it looks like: "-o -q" makes "-q" the target.
        return i + 1 < args.size() ? &args[++i] : nullptr;
    };
    // An option without a value; false when it ends the reading.
    const auto take = [&](Option option) {
        switch (option) {
        case Option::Quiet:
            line.quiet = true;
            return true;
        case Option::Force:
            line.force = true;
            return true;
        case Option::Help:
            line.action = CommandLine::Action::Help;
            return false;
        case Option::Version:
            line.action = CommandLine::Action::Version;
            return false;
        // Both callers handle Output before they call take, because it needs a value.
        case Option::Output:
            break;
        }
        return true;
    };
    for (; i < args.size(); ++i) {
        const fs::path& arg = args[i];
        const auto& a = arg.native();
        if (!onlyFiles && AsksSystemHelp(arg)) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        // The length test comes first, so a[0] is not read from an empty word; "-" alone and an
        // empty word count as files.
        if (onlyFiles || a.size() < 2 || a[0] != '-') {
            line.files.push_back(arg);
        } else if (a.size() == 2 && a[1] == '-') {
            onlyFiles = true;
        } else if (a[1] == '-') { // --name, --name=value
            const std::string text = platform::ConsoleText(arg);
            const std::size_t equals = text.find('=');
            // For "--output=x" the "=" is at 8, so 6 characters from position 2 give "output".
            const std::string written =
                text.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const Spelling& s = LongOption(written);
            const std::string spelt = "--" + std::string(s.name);
            if (s.option == Option::Output) {
                // Cut from the native form, not from the console text, with its own search for
                // "=". In "--output=x" the value starts at 9; without "=" the minimum makes it
                // start at the end, which gives an empty value that goes unused.
                const fs::path value(a.substr(std::min(a.find('='), a.size() - 1) + 1));
                takeOutput(spelt, equals != std::string::npos ? &value : nextWord());
            } else if (equals != std::string::npos) {
                throw WrongCall("Die Option " + spelt + " nimmt keinen Wert: " + text);
            } else if (!take(s.option)) {
                return line;
            }
        } else { // -abc: the letter that takes a value takes the rest as its value
            // In "-qoZIEL" q is set, then o takes "ZIEL"; in "-qo" nothing is left behind the o,
            // so the next word is taken.
            for (std::size_t at = 1; at < a.size(); ++at) {
                const Spelling* s = ShortOption(a[at]);
                // A unit outside ASCII may be just a part of a character, so the whole word is
                // shown instead.
                if (s == nullptr)
                    throw WrongCall("unbekannte Option: " +
                                    (static_cast<unsigned>(a[at]) < 0x80
                                         ? "-" + std::string(1, static_cast<char>(a[at]))
                                         : platform::ConsoleText(arg)));
                if (s->option == Option::Output) {
                    const fs::path value(a.substr(at + 1));
                    takeOutput("-o", at + 1 < a.size() ? &value : nextWord());
                    break;
                }
                if (!take(s->option))
                    return line;
            }
        }
    }
    // Possible only now, since options and files may come in any order: "a.csv -o z.csv b.csv"
    // shows its second file last.
    CheckFiles(line);
    return line;
}

} // namespace cli
