#include "dsp/GainSmoother.h"
#include "dsp/Math.h"

#include <algorithm>
#include <cmath>

namespace zdsp
{
void GainSmoother::set_max_rise_db (float dbPerSample)
{
    riseFactor = dbPerSample > 0.0f && std::isfinite (dbPerSample) ? (float) math::pow (10.0, (double) dbPerSample / 20.0) : 1.0e30f;
}

void GainSmoother::reset()
{
    older = previous = last = 1.0f;
}

void GainSmoother::process (float* gain, std::size_t n)
{
    if (n == 0)
        return;

    // Each gain becomes the smallest of itself and the two before it, from the back, so the originals it
    // needs are still there.
    const float lastIn = gain[n - 1], beforeLastIn = n >= 2 ? gain[n - 2] : previous;
    for (std::size_t i = n; i-- > 2;)
        gain[i] = std::min (std::min (gain[i - 2], gain[i - 1]), gain[i]);
    if (n >= 2)
        gain[1] = std::min (std::min (previous, gain[0]), gain[1]);
    gain[0] = std::min (std::min (older, previous), gain[0]);
    older = beforeLastIn;
    previous = lastIn;

    // The rise limit, one sample after another, only where it binds somewhere in the block: where it never
    // does, every gain is its own limit already, and the result is the same bits.
    bool binds = gain[0] > last * riseFactor;
    for (std::size_t i = 1; i < n; ++i)
        binds |= gain[i] > gain[i - 1] * riseFactor;
    if (binds)
    {
        float out = last;
        for (std::size_t i = 0; i < n; ++i)
            gain[i] = out = std::min (gain[i], out * riseFactor);
    }
    last = gain[n - 1];
}
} // namespace zdsp
