#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/LimiterKernels.h"
#include "dsp/LineAligned.h"

namespace zdsp
{
/** Look-ahead brick-wall limiter for one channel.

    process() turns a side chain into a gain curve: the gain written at position t belongs to
    side-chain sample t - get_latency(), and |sideChain[t - latency]| * gain[t] never exceeds the
    threshold. The caller delays its audio by get_latency() samples and multiplies.

    How the curve is built, per sample and with bounded work:
    - every side-chain sample asks for a gain req = threshold / |x| (at most 1);
    - a sliding minimum over the attack window holds the deepest request (flat part before the peak);
    - box filters over that hold shape the attack ramp (one box: linear, two: S-curve, a sum of
      four boxes of halving length: exponential-like); they stay below every request they cover;
    - a release follower holds and then lets the gain recover over the release time;
    - a final clamp against the sample's own request makes the ceiling exact in float arithmetic.
    Sums are kept in fixed point, so results are bit-identical however the input is split into calls.
*/
class Limiter
{
public:
    void init (float maxSampleRate, float maxLookaheadMs);
    void set_sample_rate (std::size_t sr);
    void set_lookahead (float ms);
    void set_attack (float ms);
    void set_release (float ms);
    void set_threshold (float linear, bool immediate);
    void set_knee (float k);
    void set_alr (bool on);
    void set_mode (int m);
    // The shortest attack and release ramps, and the shortest hold on each side of a peak, in samples
    // (0 and 0: none). A gain applied at a lower rate than it was computed at must not move faster than
    // that rate can carry (see the processor); clamped to a fraction of the lookahead.
    void set_floors (std::size_t rampSamples, std::size_t holdSamples);
    void update_settings();
    void process (float* gain, const float* sideChain, std::size_t n);
    std::size_t get_latency() const { return nlk; }

    std::size_t get_max_lookahead() const { return maxLookahead; }
    std::size_t get_sample_rate() const { return sampleRate; }
    std::size_t get_attack_samples() const { return attackSamples; }
    std::size_t get_release_samples() const { return releaseSamples; }
    float get_threshold() const { return threshold; }
    int get_mode() const { return mode; }

    // Tests only: the inner loops to use (0 portable, 1 AVX2 where the CPU has it).
    void set_kernel_level (int level);

private:
    void detect (const float* sideChain, std::size_t n);
    void slide (std::uint64_t t0, std::size_t n, float* hold);
    void shape (std::uint64_t t0, const float* hold, float* y, std::size_t n);

    void deriveShape();
    void resetHistory();
    void rebuild();
    void computeSuffix (std::uint64_t lastFed);
    void recomputeLookahead();

    // settings as given
    float initRate = 48000.0f, maxLookaheadMs = 20.0f;
    float lookaheadMs = 5.0f, attackMs = 5.0f, releaseMs = 10.0f;
    float threshold = 1.0f, pendingThreshold = 1.0f, knee = 1.0f;
    bool alr = false, thresholdPending = false, shapeDirty = true, historyDirty = true;
    int mode = 1;
    std::size_t minRamp = 0, minHold = 0;

    // derived, in samples
    std::size_t maxLookahead = 0, sampleRate = 48000, nlk = 0;
    std::size_t attackSamples = 8, releaseSamples = 8;
    std::size_t window = 1; // sliding-minimum length: flat hold before the peak plus the ramp
    std::size_t feedLag = 0; // the shaping stages run this many samples behind the input
    std::size_t support = 1; // how many holds one shaped value depends on
    std::size_t boxLen[4] = { 1, 1, 1, 1 };
    float boxScale[4] = { 0, 0, 0, 0 };
    float quantum = 1.0f; // fixed-point 1.0 of the box sums: a power of two that keeps them below 2^31
    unsigned stageShift = 0; // the S-curve's first box enters the second one shifted down by this
    std::uint32_t stageFull = 1; // ... where a full first box reads this
    int family = 0;

    const limiter_detail::Kernels* kernels = nullptr;
    int kernelLevel = 1;

    // history, indexed by absolute sample position & mask
    LineVector<float> xRing, reqRing;
    // Request p lives at index p + 1, so the requests a call writes (from pos - 1 on) start on a line.
    std::size_t reqAt (std::uint64_t p) const { return (std::size_t) (p + 1) & mask; }
    LineVector<std::uint32_t> pRing0, pRing1; // running sums of the box stages, wrapping
    LineVector<float> suffix; // requests are positive, so floats order like their bits
    LineVector<float> releaseTable;
    std::size_t mask = 0;
    std::uint64_t pos = 0;

    // running state
    float prefixMin = 0.0f;
    std::size_t segPos = 0;
    std::uint32_t carry0 = 0, carry1 = 0;
    limiter_detail::ReleaseState release;
    float previous[2] = { 0.0f, 0.0f }; // the last two side-chain samples, signed, for the peak between them

    // per-chunk scratch, allocated once in init()
    static constexpr std::size_t kChunk = 2048; // a whole 4x block of 512 host samples: fewer stage starts
    LineVector<float> chunkHold, chunkShape, chunkTentative;
};
} // namespace zdsp
