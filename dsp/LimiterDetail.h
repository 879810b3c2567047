#pragma once

// Helpers shared by the limiter's settings code and its chunked stages.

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
constexpr std::int32_t kOne = 1 << 30; // fixed-point 1.0 of the hold values
constexpr float kQ = 1073741824.0f;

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

// Largest gain g with fl(a * g) <= thr. Non-negative floats order like their bit patterns,
// so one step down is a decrement.
inline float requiredGain (float a, float thr)
{
    if (! (a > thr))
        return 1.0f;
    float g = thr / a;
    if (a * g > thr)
        g = floatOf (bitsOf (g) - 1u);
    return std::max (g, kMinGain);
}

// requiredGain without branches, for whole chunks.
inline float requiredGainFast (float a, float thr)
{
    float g = thr / a;
    const std::uint32_t down = a * g > thr ? 1u : 0u;
    g = std::max (floatOf (bitsOf (g) - down), kMinGain);
    return a > thr ? g : 1.0f;
}

// The level of a peak between samples when `centre` is a local extremum and the parabola through
// it and its neighbours rises above `level`; otherwise `level`.
inline float parabolaPeak (float before, float centre, float after, float level)
{
    const float curvature = before - 2.0f * centre + after;
    const float peak = std::fabs (centre - (before - after) * (before - after) / (8.0f * curvature));
    const bool extremum = (centre - before) * (centre - after) > 0.0f;
    return (extremum && peak > level && peak <= FLT_MAX) ? peak : level;
}

// Exponential release: fast at first, settling at 1 exactly at the end.
struct ExpTable
{
    static constexpr int size = 1024;
    std::array<float, size + 2> v {};
    ExpTable()
    {
        const double e = std::exp (-5.0);
        for (int i = 0; i <= size + 1; ++i)
        {
            const double u = std::min (1.0, (double) i / size);
            v[(size_t) i] = (float) (1.0 - (std::exp (-5.0 * u) - e) / (1.0 - e));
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
