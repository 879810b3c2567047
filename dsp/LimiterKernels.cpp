// The portable set of the limiter's inner loops: the reference the AVX2 set must match bit for bit.
#include "dsp/LimiterKernels.h"

namespace zdsp::limiter_detail
{
namespace
{
    // xs holds n + 2 samples, the first two carried over from before, so request k belongs to xs[k
    // + 1], one sample behind the newest.
    void requests (const float* xs, float* req, float* xOut, std::size_t n, float thr)
    {
        for (std::size_t k = 0; k < n; ++k)
            req[k] = sampleRequest (xs[k], xs[k + 1], xs[k + 2], thr);
        std::copy (xs + 2, xs + 2 + n, xOut);
    }

    // One step of a sliding minimum: sfx covers the older part of the window, pm the newer. With
    // src 0.9, 0.5, sfx 0.6, 0.8 and pm infinite, out is 0.6, 0.5. The returned pm continues the
    // next call.
    float prefixMin (const float* src, const float* sfx, float* out, std::size_t n, float pm)
    {
        for (std::size_t k = 0; k < n; ++k)
        {
            pm = std::min (pm, src[k]);
            out[k] = std::min (sfx[k], pm);
        }
        return pm;
    }

    void suffixMin (const float* src, float* suf, std::size_t n, float run)
    {
        // Testing before decrementing lets the unsigned index reach 0 and stop, and makes n = 0 a
        // no-op.
        for (std::size_t k = n; k-- > 0;)
        {
            run = std::min (run, src[k]);
            suf[k] = run;
        }
    }

    std::uint32_t quantisedPrefix (const float* hold, float q, std::uint32_t* p, std::size_t n, std::uint32_t carry)
    {
        for (std::size_t k = 0; k < n; ++k)
        {
            // The cast truncates, so a quantised hold never exceeds the real one.
            carry += (std::uint32_t) (std::int32_t) (hold[k] * q);
            p[k] = carry;
        }
        return carry;
    }

    std::uint32_t stagePrefix (const std::uint32_t* p, const std::uint32_t* old, unsigned shift, std::uint32_t* out, std::size_t n, std::uint32_t carry)
    {
        for (std::size_t k = 0; k < n; ++k)
        {
            // The unsigned difference stays right when the sums wrap: 0x10 - 0xFFFFFFF0 is 0x20.
            carry += (p[k] - old[k]) >> shift;
            out[k] = carry;
        }
        return carry;
    }

    void boxGain (const std::uint32_t* p, const std::uint32_t* old, float c, float* y, std::size_t n)
    {
        // A full box times c can land just above 1 because c is rounded up; the min brings it to
        // exactly 1.
        for (std::size_t k = 0; k < n; ++k)
            y[k] = std::min (1.0f, (float) (std::int32_t) (p[k] - old[k]) * c);
    }

    void boxes4Gain (const std::uint32_t* p, const std::uint32_t* const* old, const float* c, float* y, std::size_t n)
    {
        for (std::size_t k = 0; k < n; ++k)
        {
            // Keep this order of additions: float sums depend on it, and the AVX2 set must match
            // bit for bit.
            float s = (float) (std::int32_t) (p[k] - old[0][k]) * c[0];
            s = s + (float) (std::int32_t) (p[k] - old[1][k]) * c[1];
            s = s + (float) (std::int32_t) (p[k] - old[2][k]) * c[2];
            s = s + (float) (std::int32_t) (p[k] - old[3][k]) * c[3];
            y[k] = std::min (1.0f, s);
        }
    }

    void release (ReleaseState& s, const float* y, const float* req, float* gain, std::size_t n)
    {
        // The follower's state sees y, not the clamped gain, so a clamp by req does not alter the
        // release.
        for (std::size_t k = 0; k < n; ++k)
            gain[k] = std::min (releaseStep (s, y[k]), req[k]);
    }
} // namespace

const Kernels& portableKernels()
{
    // The entries are positional and must follow the field order of Kernels.
    static const Kernels k { requests, prefixMin, suffixMin, quantisedPrefix, stagePrefix, boxGain, boxes4Gain, release };
    return k;
}
} // namespace zdsp::limiter_detail
