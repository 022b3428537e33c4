#pragma once

// The command line of zeichenfluss-convert, read as getopt_long reads one.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// What the command line asks for.
struct CommandLine {
    enum class Action { Convert, Help, Version };
    Action action = Action::Convert;
    bool force = false; // -f, --force: past the guards
    bool quiet = false; // -q, --quiet: no target names printed
    std::optional<std::filesystem::path>
        output;                               // -o, --output: the one target; "-" standard output
    std::vector<std::filesystem::path> files; // in the order given; "-" standard input
};

// A wrong call: what() is the German line that says what is wrong.
class WrongCall : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name: short options alone or
// bundled (-q -f, -qf), -o's target attached or as the next word (-oZIEL,
// -o ZIEL, -qo ZIEL); long options written out or by any prefix that only
// one of them has (--forc), --output's target after "=" or as the next
// word; options and files in any order; "--" ends the options; "-" alone
// is a file. On Windows "/?" asks for the help as -h does. --help and
// --version end the reading at once. Throws WrongCall for an unknown or
// ambiguous option, a value given to an option that takes none, a missing
// or repeated target, and a combination of files that cannot be served.
CommandLine ReadCommandLine(const std::vector<std::filesystem::path>& args);

} // namespace cli
