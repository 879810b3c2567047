#pragma once

// What the vector kernels need from the platform. On x86 every layer with vector loops has two sets: a
// portable one in plain C++ and an AVX2 one in intrinsics, picked at run time by cpuHasAvx2(). Both compute
// the same bits: every lane does exactly what the portable loop does, in the same order, and no fused
// multiply-adds (dsp/ builds with contraction off).

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
    #define ZDSP_X86 1
    #include <immintrin.h>
    #if defined(__GNUC__) || defined(__clang__)
        // Only the functions marked so use AVX2; the rest of the file stays at the baseline.
        #define ZDSP_AVX2 __attribute__ ((target ("avx2")))
    #else
        #define ZDSP_AVX2
    #endif
#else
    #define ZDSP_X86 0
#endif

#if defined(_MSC_VER) && ! defined(__clang__)
    #include <intrin.h>
#endif

namespace zdsp
{
/** True when this CPU runs AVX2 and the operating system keeps the 256-bit registers across switches. */
bool cpuHasAvx2();

/** The index of the lowest set bit; v must not be 0. */
inline unsigned lowestSetBit (unsigned v)
{
#if defined(_MSC_VER) && ! defined(__clang__)
    unsigned long index;
    _BitScanForward (&index, v);
    return (unsigned) index;
#else
    return (unsigned) __builtin_ctz (v);
#endif
}

#if ZDSP_X86
/** |v| lane by lane: the sign bits cleared, as std::fabs does. */
ZDSP_AVX2 inline __m256 abs8 (__m256 v)
{
    return _mm256_and_ps (v, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
}
#endif
} // namespace zdsp
