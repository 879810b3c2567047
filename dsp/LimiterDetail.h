#pragma once

// Helpers shared by the limiter's settings code and its chunked stages.

#include "dsp/Math.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zdsp::limiter_detail
{
constexpr float kMinGain = FLT_MIN;
constexpr std::uint32_t kInfBits = 0x7f800000u;

inline std::uint32_t bitsOf (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

inline float floatOf (std::uint32_t u)
{
    float f;
    std::memcpy (&f, &u, sizeof f);
    return f;
}

// thr / level rounded down so that level * gain <= thr, at most 1, never below the smallest normal.
// The quotient is never NaN (level is at least 0, at most infinite), so one step down cannot wrap.
inline float gainFor (float level, float thr)
{
    const float g = thr / level;
    const float h = floatOf (bitsOf (g) - (level * g > thr ? 1u : 0u));
    const float m = h > kMinGain ? h : kMinGain; // as the vector max and min compute them
    return m < 1.0f ? m : 1.0f;
}

// The request of one side-chain sample `centre` whose neighbours are known. A peak can fall between
// samples, where even a 4x upsampled signal does not show it. At a local extremum the parabola through
// the three samples peaks at most |before - after| / 8 above the centre (its vertex lies within half a
// sample), so the extremum asks for that bound: never below the parabola's peak, equal to it for a
// symmetric one, and no division to find it. Non-finite samples ask for the deepest reduction.
// Scalar and vector code compute exactly this, lane by lane.
inline float sampleRequest (float before, float centre, float after, float thr)
{
    const float a0 = std::fabs (centre);
    const float a = a0 <= FLT_MAX ? a0 : FLT_MAX;
    const float spread = std::fabs (before - after) * 0.125f;
    const std::uint32_t extremum = (centre - before) * (centre - after) > 0.0f ? ~0u : 0u;
    return gainFor (a + floatOf (bitsOf (spread) & extremum), thr); // + 0 off an extremum
}

// The request of the newest sample, whose right neighbour has not arrived: its own level only.
inline float plainRequest (float centre, float thr)
{
    const float a0 = std::fabs (centre);
    return gainFor (a0 <= FLT_MAX ? a0 : FLT_MAX, thr);
}

// The smallest float at or above 1 / x: a scale that takes a full box sum to at least 1.
inline float scaleUp (double x)
{
    float c = (float) (1.0 / x);
    while ((double) c * x < 1.0)
        c = floatOf (bitsOf (c) + 1u);
    return c;
}

// Exponential release: fast at first, settling at 1 exactly at the end.
struct ExpTable
{
    static constexpr int size = 1024;
    std::array<float, size + 2> v {};
    ExpTable()
    {
        const double e = math::exp (-5.0);
        for (int i = 0; i <= size + 1; ++i)
        {
            const double u = std::min (1.0, (double) i / size);
            v[(size_t) i] = (float) (1.0 - (math::exp (-5.0 * u) - e) / (1.0 - e));
        }
    }
    float operator() (float u) const
    {
        const float x = u * (float) size;
        const int i = (int) x;
        const float fr = x - (float) i;
        return v[(size_t) i] + (v[(size_t) i + 1] - v[(size_t) i]) * fr;
    }
};

inline const ExpTable& expShape()
{
    static const ExpTable table;
    return table;
}
} // namespace zdsp::limiter_detail
