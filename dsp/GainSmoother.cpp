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
    float a = older, b = previous, out = last;
    for (std::size_t i = 0; i < n; ++i)
    {
        const float c = gain[i];
        out = std::min (std::min (std::min (a, b), c), out * riseFactor);
        gain[i] = out;
        a = b;
        b = c;
    }
    older = a;
    previous = b;
    last = out;
}
} // namespace zdsp
