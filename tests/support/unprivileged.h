#pragma once

// For tests of permission failures, which root would never meet: while an
// Unprivileged lives, a process running as root acts as the user and group
// "nobody" (65534) for file access. Does nothing for other users, and on
// Windows. Folders on the way to the test's files must be open to others.

#ifndef _WIN32
#include <unistd.h>
#endif

namespace testfiles {

class Unprivileged {
public:
    Unprivileged()
    {
#ifndef _WIN32
        if (::geteuid() == 0)
            dropped_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
#endif
    }
    ~Unprivileged()
    {
#ifndef _WIN32
        if (dropped_) {
            // The user first: only root may take the group back.
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
#endif
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    static constexpr unsigned kNobody = 65534;
    bool dropped_ = false;
};

} // namespace testfiles
