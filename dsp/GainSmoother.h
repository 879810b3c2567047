#pragma once

#include <cstddef>

namespace zdsp
{
/** The last step of a gain computed on a 4x side chain and applied at the host rate.

    A host sample's gain weighs on the band-limited output around it, up to a sample away on each side,
    and a gain that rises within a few samples modulates loud, bright audio into inter-sample peaks that
    the side chain never saw. So each gain becomes the smallest of its sample's and its two neighbours'
    (one sample of latency: gain i belongs to the sample before the one it came in with), and may rise by
    at most a fixed factor per sample. Both only ever lower a gain, so the limiter's ceiling still holds
    sample by sample. Plain state, no allocation; the result does not depend on how blocks are split.
*/
class GainSmoother
{
public:
    static constexpr int kLatency = 1;

    void set_max_rise_db (float dbPerSample);
    void reset();
    void process (float* gain, std::size_t n);

private:
    float riseFactor = 1.0f;
    float older = 1.0f, previous = 1.0f, last = 1.0f;
};
} // namespace zdsp
