// The console on POSIX systems: arguments, texts and the standard streams
// as the bytes they are.

#include "platform/console/console.h"
#include "platform/console/console_os.h"
#include "platform/console/rawstreams.h"

#include <algorithm>

#include <unistd.h>

namespace platform {

namespace {

// One read or write never asks for more than the system's calls take.
constexpr std::size_t kMaxCall = 1u << 30;

} // namespace

std::vector<std::filesystem::path> Arguments(int argc, char** argv)
{
    return os::ArgvArguments(argc, argv);
}

void SetUpConsole() noexcept
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

std::error_code PrintText(std::FILE* stream, std::string_view text)
{
    return os::WriteBytes(stream, text);
}

std::string ConsoleText(const std::filesystem::path& path)
{
    return path.native();
}

void UseRawStandardStreams() noexcept {}

namespace os {

long long ReadSome(char* into, std::size_t size)
{
    return ::read(0, into, std::min(size, kMaxCall));
}

long long WriteSome(const std::uint8_t* bytes, std::size_t size)
{
    return ::write(1, bytes, std::min(size, kMaxCall));
}

} // namespace os

} // namespace platform
