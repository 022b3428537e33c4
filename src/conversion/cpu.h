#pragma once

// What the processor offers beyond the baseline the program is built for.

namespace modToUTF8 {

// True on an x86-64 processor with AVX2 whose system saves the AVX state.
bool HasAvx2() noexcept;

} // namespace modToUTF8
