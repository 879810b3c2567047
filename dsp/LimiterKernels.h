#pragma once

// The limiter's inner loops over one chunk, as plain functions on arrays. There are two sets: a
// portable one, and one for CPUs with AVX2 picked when the limiter is initialised. Both compute the
// same values bit for bit (integer sums are exact, every float operation is the same per lane), so a
// curve does not depend on which set ran or how the input was split.

#include "dsp/LimiterDetail.h"

#include <cstddef>
#include <cstdint>

namespace zdsp::limiter_detail
{
// The release follower's state: the level of the last minimum and the samples counted since.
struct ReleaseState
{
    float level0 = 1.0f, prevEnv = 1.0f;
    std::uint32_t counter = 0;
    std::uint32_t holdAfter = 0, releaseLen = 1;
    const float* shape = nullptr; // releaseShape by counter, 0 while held, 1 from the end on (filled by the limiter)
};

enum Family
{
    kHermite = 0,
    kExponential = 1,
    kLinear = 2
};

template <int F>
inline float releaseShape (float u)
{
    if constexpr (F == kLinear)
        return u;
    else if constexpr (F == kHermite)
        return u * u * (3.0f - 2.0f * u);
    else
        return expShape() (u);
}

// The release curve from the last minimum: level0 while held, then up along the shape table to 1.
inline float releaseCandidate (const ReleaseState& s)
{
    if (s.counter >= s.holdAfter + s.releaseLen)
        return 1.0f;
    return s.level0 + (1.0f - s.level0) * s.shape[s.counter];
}

// One sample: a shaped value at or below both the candidate and the previous one starts a new release.
inline float releaseStep (ReleaseState& s, float y)
{
    if (s.counter < s.holdAfter + s.releaseLen)
        ++s.counter;
    float cand = releaseCandidate (s);
    if (y <= cand && y <= s.prevEnv)
    {
        s.level0 = y;
        s.counter = 0;
        cand = y;
    }
    s.prevEnv = y;
    return std::max (std::min (y, cand), kMinGain);
}

struct Kernels
{
    // req[k] = sampleRequest (xs[k], xs[k + 1], xs[k + 2]) and xOut[k] = xs[k + 2] for k < n
    void (*requests) (const float* xs, float* req, float* xOut, std::size_t n, float thr);
    // out[k] = min (sfx[k], running minimum of src[0..k] and pm); returns the running minimum
    float (*prefixMin) (const float* src, const float* sfx, float* out, std::size_t n, float pm);
    // suf[k] = min (run, src[k..n-1])
    void (*suffixMin) (const float* src, float* suf, std::size_t n, float run);
    // p[k] = carry + sum of int (hold[0..k] * q), wrapping; returns the last
    std::uint32_t (*quantisedPrefix) (const float* hold, float q, std::uint32_t* p, std::size_t n, std::uint32_t carry);
    // the box sums p - old, each shifted down by `shift`, summed again from carry, wrapping
    std::uint32_t (*stagePrefix) (const std::uint32_t* p, const std::uint32_t* old, unsigned shift, std::uint32_t* out, std::size_t n, std::uint32_t carry);
    // y[k] = min (1, (p[k] - old[k]) * c)
    void (*boxGain) (const std::uint32_t* p, const std::uint32_t* old, float c, float* y, std::size_t n);
    // y[k] = min (1, sum over four boxes of (p[k] - old_i[k]) * c_i)
    void (*boxes4Gain) (const std::uint32_t* p, const std::uint32_t* const* old, const float* c, float* y, std::size_t n);
    // gain[k] from the shaped curve y, and at most the sample's own request req[k]
    void (*release) (ReleaseState& s, const float* y, const float* req, float* gain, std::size_t n);
};

const Kernels& portableKernels();
// The AVX2 set when `level` is at least 1 and this CPU runs it; null otherwise.
const Kernels* wideKernels (int level = 1);
} // namespace zdsp::limiter_detail
