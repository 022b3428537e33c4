#pragma once

// SSE2 is part of every x86-64 processor; elsewhere the plain loops run.
#if defined(__SSE2__) || defined(_M_X64)
#define ZF_SSE2 1
#include <emmintrin.h>
#endif
