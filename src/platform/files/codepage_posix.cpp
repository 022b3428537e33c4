// The ANSI code page on POSIX systems, which have none: Windows-1252, in
// which the files to convert are written.

#include "platform/files/codepage.h"

namespace platform {

const CodePage& AnsiCodePage() noexcept
{
    return Windows1252();
}

} // namespace platform
