#include "dsp/Limiter.h"
#include "dsp/LimiterKernels.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace zdsp
{
namespace
{
    inline float sanitiseThreshold (float t) { return (t > 0.0f && t <= FLT_MAX) ? t : FLT_MIN; }

    std::size_t nextPowerOfTwo (std::size_t n)
    {
        std::size_t p = 64;
        while (p < n)
            p <<= 1;
        return p;
    }
} // namespace

using namespace limiter_detail;

void Limiter::init (float maxSampleRate, float maxLookahead_Ms)
{
    initRate = (maxSampleRate > 0.0f && maxSampleRate < 1.0e7f) ? maxSampleRate : 48000.0f;
    maxLookaheadMs = (maxLookahead_Ms > 0.0f && maxLookahead_Ms < 1000.0f) ? maxLookahead_Ms : 20.0f;
    maxLookahead = (std::size_t) (initRate * (maxLookaheadMs * 0.001f));

    // Enough history to replay the shaping stages after a settings change.
    const std::size_t capacity = nextPowerOfTwo (2 * maxLookahead + 16);
    mask = capacity - 1;
    xRing.assign (capacity, 0.0f);
    reqRing.assign (capacity, 1.0f);
    pRing0.assign (capacity, 0u);
    pRing1.assign (capacity, 0u);
    suffix.assign (maxLookahead + 2, floatOf (kInfBits));
    releaseTable.assign (3 * maxLookahead + 32, 0.0f);
    for (auto* v : { &chunkHold, &chunkShape, &chunkTentative })
        v->assign (kChunk, 1.0f);
    set_kernel_level (kernelLevel);
    (void) expShape(); // built here, not on the audio thread when a mode first asks for it

    sampleRate = (std::size_t) initRate;
    lookaheadMs = std::min (5.0f, maxLookaheadMs);
    attackMs = 5.0f;
    releaseMs = 10.0f;
    threshold = pendingThreshold = 1.0f;
    knee = 1.0f;
    alr = false;
    mode = 1;
    minRamp = minHold = 0;
    thresholdPending = false;
    pos = 0;
    recomputeLookahead();
    resetHistory();
    shapeDirty = true;
    historyDirty = false;
    update_settings();
}

void Limiter::recomputeLookahead()
{
    const float v = (lookaheadMs * 0.001f) * (float) sampleRate;
    nlk = std::min (maxLookahead, (std::size_t) std::max (0.0f, v));
}

void Limiter::set_sample_rate (std::size_t sr)
{
    if (sr == sampleRate)
        return;
    sampleRate = sr;
    recomputeLookahead();
    historyDirty = true;
    shapeDirty = true;
}

void Limiter::set_lookahead (float ms)
{
    if (! std::isfinite (ms))
        ms = maxLookaheadMs;
    ms = std::clamp (ms, 0.0f, maxLookaheadMs);
    if (ms == lookaheadMs)
        return;
    lookaheadMs = ms;
    recomputeLookahead();
    shapeDirty = true;
}

void Limiter::set_attack (float ms)
{
    if (ms != attackMs)
    {
        attackMs = ms;
        shapeDirty = true;
    }
}

void Limiter::set_release (float ms)
{
    if (ms != releaseMs)
    {
        releaseMs = ms;
        shapeDirty = true;
    }
}

void Limiter::set_threshold (float linear, bool immediate)
{
    const float t = sanitiseThreshold (linear);
    if (immediate)
    {
        thresholdPending = false;
        pendingThreshold = t;
        if (t != threshold)
        {
            threshold = t;
            shapeDirty = true; // requests already queued are recomputed with it
        }
        return;
    }
    pendingThreshold = t;
    thresholdPending = (t != threshold);
}

void Limiter::set_floors (std::size_t rampSamples, std::size_t holdSamples)
{
    if (rampSamples != minRamp || holdSamples != minHold)
    {
        minRamp = rampSamples;
        minHold = holdSamples;
        shapeDirty = true;
    }
}

void Limiter::set_knee (float k) { knee = k; }
void Limiter::set_alr (bool on) { alr = on; }

void Limiter::set_mode (int m)
{
    if (m < 0 || m > 11)
        m = 1;
    if (m != mode)
    {
        mode = m;
        shapeDirty = true;
    }
}

void Limiter::update_settings()
{
    bool needRebuild = false;
    if (thresholdPending)
    {
        needRebuild = pendingThreshold < threshold;
        threshold = pendingThreshold;
        thresholdPending = false;
    }
    if (historyDirty)
    {
        resetHistory();
        historyDirty = false;
        needRebuild = true;
    }
    if (shapeDirty)
    {
        deriveShape();
        shapeDirty = false;
        needRebuild = true;
    }
    if (needRebuild)
        rebuild();
}

void Limiter::deriveShape()
{
    auto toSamples = [this] (float ms)
    {
        float v = (ms * 0.001f) * (float) sampleRate;
        if (! (v > 0.0f))
            v = 0.0f;
        return (std::size_t) std::min (v, 1.0e9f);
    };

    family = mode / 4;
    const int variant = mode % 4;
    std::size_t a = std::clamp (toSamples (attackMs), std::min<std::size_t> (8, nlk), nlk);
    const std::size_t r = std::clamp (toSamples (releaseMs), std::size_t (8), std::max<std::size_t> (8, 2 * nlk));

    std::size_t la = a, hpost = 0, lr = r;
    if (variant == 1 || variant == 2)
        la = a - a / 2;
    if (variant == 1 || variant == 3)
    {
        hpost = r / 2;
        lr = r - hpost;
    }

    // The floors: no ramp shorter than minRamp, the full reduction held at least minHold on each side
    // of a peak. The attack's share must fit the lookahead; the release only the release table.
    const std::size_t hold0 = std::min (minHold, nlk / 4);
    std::size_t hb = std::max (a - la, hold0);
    la = std::min (std::max (la, std::min (minRamp, nlk / 2)), nlk - hb);
    a = la + hb;
    hpost = std::max (hpost, hold0);
    lr = std::max (lr, std::min (minRamp, maxLookahead / 2));
    attackSamples = a;
    releaseSamples = hpost + lr;

    // The ramp's own recovery must not outlast the release, so a long attack with a short
    // release keeps its start but ramps later.
    const std::size_t ramp = a == 0 ? 1 : std::max<std::size_t> (1, std::min (la, hpost + lr));
    const std::size_t holdBefore = a == 0 ? 0 : a - ramp;
    window = holdBefore + ramp;
    feedLag = nlk - (window - 1);

    if (family == kLinear)
        boxLen[0] = ramp;
    else if (family == kHermite)
    {
        boxLen[0] = (ramp + 1) / 2;
        boxLen[1] = ramp - boxLen[0] + 1;
    }
    else
        for (int i = 0; i < 4; ++i)
            boxLen[i] = std::max<std::size_t> (1, ramp >> i);
    support = boxLen[0] + (family == kHermite ? boxLen[1] - 1 : 0);

    // The largest power of two that keeps a full box below 2^31, so sums wrap exactly in 32 bits. The
    // S-curve's first box goes into the second one shifted down by the power of two at or below its
    // length (a shift costs less than a scale), so its full value is between one and two quanta.
    stageShift = 0;
    if (family == kHermite)
        while ((std::size_t (2) << stageShift) <= boxLen[0])
            ++stageShift;
    const double longest = (double) boxLen[0];
    const double second = family == kHermite ? (double) boxLen[1] * (double) boxLen[0] / (double) (std::size_t (1) << stageShift) : 0.0;
    double q = 1073741824.0;
    while (q > 1.0 && (longest * q > 2147483647.0 || second * q > 2147483647.0))
        q *= 0.5;
    quantum = (float) q;
    stageFull = (std::uint32_t) (((std::uint64_t) boxLen[0] * (std::uint64_t) q) >> stageShift);
    if (family == kLinear)
        boxScale[0] = scaleUp ((double) boxLen[0] * q);
    else if (family == kHermite)
        boxScale[1] = scaleUp ((double) boxLen[1] * (double) stageFull);
    else
        for (int i = 0; i < 4; ++i)
            boxScale[i] = scaleUp (4.0 * (double) boxLen[i] * q);

    release.holdAfter = (std::uint32_t) hpost;
    release.releaseLen = (std::uint32_t) std::max<std::size_t> (1, lr);
    const float invReleaseLen = 1.0f / (float) release.releaseLen;

    // The release shape by counter, which releaseCandidate reads (0 while held), with room for a whole
    // vector read past the end.
    const std::uint32_t end = release.holdAfter + release.releaseLen;
    for (std::uint32_t c = 0; c <= end + 16; ++c)
    {
        float v = 0.0f;
        if (c >= end)
            v = 1.0f;
        else if (c >= release.holdAfter)
        {
            const float u = (float) (c - release.holdAfter) * invReleaseLen;
            v = family == kLinear ? releaseShape<kLinear> (u) : family == kHermite ? releaseShape<kHermite> (u)
                                                                                   : releaseShape<kExponential> (u);
        }
        releaseTable[c] = v;
    }
    release.shape = releaseTable.data();
}

void Limiter::resetHistory()
{
    std::fill (xRing.begin(), xRing.end(), 0.0f);
    std::fill (reqRing.begin(), reqRing.end(), 1.0f);
    release.level0 = 1.0f;
    release.prevEnv = 1.0f;
    release.counter = 0x40000000u;
    previous[0] = previous[1] = 0.0f;
}

void Limiter::set_kernel_level (int level)
{
    kernelLevel = level;
    const auto* wide = level > 0 ? wideKernels (level) : nullptr;
    kernels = wide != nullptr ? wide : &portableKernels();
}

void Limiter::rebuild()
{
    // Requests still to be read are asked again at the current threshold, so audio that is already in
    // the look-ahead pipeline meets a lowered ceiling.
    const std::size_t back = std::min (mask - 2, nlk + support + 1);
    for (std::size_t k = back; k > 1; --k)
    {
        const std::uint64_t p = pos - k; // wraps below zero like every other position
        reqRing[reqAt (p)] = sampleRequest (xRing[(std::size_t) (p - 1) & mask], xRing[(std::size_t) p & mask], xRing[(std::size_t) (p + 1) & mask], threshold);
    }
    reqRing[reqAt (pos - 1)] = plainRequest (xRing[(std::size_t) (pos - 1) & mask], threshold);

    // The box stages restart from a history of full gain: their running sums step by one full value.
    const std::uint64_t first = pos - support;
    const std::uint32_t q = (std::uint32_t) quantum;
    for (std::size_t k = 0; k <= support + boxLen[0] && k <= mask; ++k)
    {
        const std::uint64_t t = first - k;
        pRing0[(std::size_t) t & mask] = (std::uint32_t) t * q;
        pRing1[(std::size_t) t & mask] = (std::uint32_t) t * stageFull;
    }
    carry0 = (std::uint32_t) first * q;
    carry1 = (std::uint32_t) first * stageFull;
    std::fill (suffix.begin(), suffix.begin() + (std::ptrdiff_t) window + 1, floatOf (kInfBits));
    segPos = 0;
    prefixMin = floatOf (kInfBits);

    // Replay just enough recent input to bring the hold and the boxes to where process() left off:
    // the first window - 1 holds only fill the minimum, the rest feed the boxes.
    if (feedLag == 0)
        return; // nothing is looked ahead: the stages hold no pipelined samples
    float* const hold = chunkHold.data();
    float* const y = chunkShape.data();
    std::uint64_t t = first + 1 - (window - 1);
    for (std::size_t left = window - 1; left > 0;)
    {
        const std::size_t c = std::min (left, kChunk);
        slide (t, c, hold);
        t += c;
        left -= c;
    }
    for (std::size_t left = support - 1; left > 0;)
    {
        const std::size_t c = std::min (left, kChunk);
        slide (t, c, hold);
        shape (t, hold, y, c);
        t += c;
        left -= c;
    }
}

} // namespace zdsp
