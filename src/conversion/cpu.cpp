/*
 * Tests at run time whether AVX2 code may run; builds for other compilers or processors answer
 * false.
 */
#include "conversion/cpu.h"

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#endif

namespace modToUTF8 {

bool HasAvx2() noexcept
{
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    int r[4];
    __cpuid(r, 0);
    if (r[0] < 7)
        return false;
    __cpuid(r, 1);
    const bool osSaves = (r[2] & (1 << 27)) != 0 && (r[2] & (1 << 28)) != 0; // OSXSAVE, AVX
    // Bits 1 and 2 of XCR0 stand for XMM and YMM state, and 6 needs both; xgetbv faults without
    // OSXSAVE, hence the order.
    if (!osSaves || (_xgetbv(0) & 6) != 6)
        return false;
    __cpuidex(r, 7, 0);
    return (r[1] & (1 << 5)) != 0;
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init(); // callers may come before the constructors that run it
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace modToUTF8
