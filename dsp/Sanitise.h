#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace zdsp
{
/** The largest input level the chain takes, +120 dBFS: far above any real signal, yet small enough that
    the input gain and the equaliser's sums stay finite and the equaliser's rounding stays quiet. */
constexpr float kInputBound = 1048576.0f;

/** Makes a block safe for the chain, in place: NaN and infinite samples (a fault upstream) become
    silence, finite samples beyond the bound are clamped to it. Everything else passes unchanged. */
inline void sanitise (float* x, std::size_t n, float bound = kInputBound)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        const float v = x[i];
        const float a = std::fabs (v);
        x[i] = a <= bound ? v : (a <= FLT_MAX ? std::copysign (bound, v) : 0.0f);
    }
}
} // namespace zdsp
