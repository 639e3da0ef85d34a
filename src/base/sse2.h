// Sixteen bytes compared at once where the processor has SSE2 (every x86-64):
// WOSNET_SSE2 is 1 there, with the intrinsics included, and 0 elsewhere, where
// the byte loops beside each use serve.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define WOSNET_SSE2 1
#else
#define WOSNET_SSE2 0
#endif
