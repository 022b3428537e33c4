// libFuzzer target: random bytes as a source file through ConvertToUTF8.
// The target must equal what a small model of the conversion (model.h)
// makes of the same bytes, and must hold the target's rules: valid UTF-8,
// no byte-order mark, every CR followed by LF, no empty line. The check for
// sources that are UTF-8 already must agree with its model of the bytes.

#include "harness.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    fuzz::CheckUtf8Check(fuzz::CheckConversion(source), source);
    return 0;
}
