#pragma once

// The signals that end a program of ours with a message and 128 + their
// number, as rows for the tests that send them. POSIX only.

#ifndef _WIN32
#include <csignal>
#include <string>
#include <vector>

namespace testfiles {

struct SignalCase {
    std::string name; // as the message names it
    int signal;
};

inline std::vector<SignalCase> EndingSignals()
{
    std::vector<SignalCase> rows{
        {"SIGINT", SIGINT},       {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},     {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},
        {"SIGALRM", SIGALRM},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGXCPU", SIGXCPU},
#ifdef SIGPOLL
        {"SIGPOLL", SIGPOLL},
#endif
#ifdef SIGPWR
        {"SIGPWR", SIGPWR},
#endif
#ifdef SIGSTKFLT
        {"SIGSTKFLT", SIGSTKFLT},
#endif
    };
#ifdef SIGRTMIN
    rows.push_back({"SIGRTMIN+0", SIGRTMIN});
    rows.push_back({"SIGRTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN), SIGRTMAX});
#endif
    return rows;
}

// A row's name as a test name: letters, digits and underscores only.
inline std::string SignalRowName(const SignalCase& row)
{
    std::string name = row.name;
    for (char& c : name)
        if (c == '+')
            c = '_';
    return name;
}

} // namespace testfiles
#endif
