// Our own CPU check, the same on every compiler and system: the AVX2 flag, and the operating system's
// promise that it saves the YMM registers (without it AVX2 code faults even where the CPU has it).
#include "dsp/Simd.h"

#if ZDSP_X86 && ! defined(_MSC_VER)
    #include <cpuid.h>
#endif

namespace zdsp
{
namespace
{
#if ZDSP_X86
    void cpuid (unsigned leaf, unsigned sub, unsigned out[4])
    {
    #if defined(_MSC_VER)
        int r[4];
        __cpuidex (r, (int) leaf, (int) sub);
        for (int i = 0; i < 4; ++i)
            out[i] = (unsigned) r[i];
    #else
        __cpuid_count (leaf, sub, out[0], out[1], out[2], out[3]);
    #endif
    }

    unsigned long long enabledStateComponents()
    {
    #if defined(_MSC_VER)
        return _xgetbv (0);
    #else
        unsigned lo, hi;
        __asm__ volatile("xgetbv"
                         : "=a"(lo), "=d"(hi)
                         : "c"(0));
        return ((unsigned long long) hi << 32) | lo;
    #endif
    }

    bool detectAvx2()
    {
        unsigned r[4];
        cpuid (0, 0, r);
        if (r[0] < 7)
            return false;
        cpuid (1, 0, r);
        const bool osSaves = (r[2] >> 27) & 1u, avx = (r[2] >> 28) & 1u;
        if (! osSaves || ! avx || (enabledStateComponents() & 6u) != 6u) // SSE and AVX state
            return false;
        cpuid (7, 0, r);
        return (r[1] >> 5) & 1u;
    }
#else
    bool detectAvx2()
    {
        return false;
    }
#endif
} // namespace

bool cpuHasAvx2()
{
    static const bool has = detectAvx2();
    return has;
}
} // namespace zdsp
