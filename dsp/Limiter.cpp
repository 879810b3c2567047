#include "dsp/Limiter.h"
#include "dsp/LimiterDetail.h"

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
    absRing.assign (capacity, 0.0f);
    reqRing.assign (capacity, 1.0f);
    holdRing.assign (capacity, kOne);
    stageRing.assign (capacity, kOne);
    suffix.assign (maxLookahead + 2, floatOf (kInfBits));
    chunkX.assign (kChunk + 2, 0.0f);
    chunkAbs.assign (kChunk + 1, 0.0f);
    chunkReq.assign (kChunk + 1, 1.0f);
    chunkShape.assign (kChunk, 1.0f);
    chunkTentative.assign (kChunk, 1.0f);
    chunkHold.assign (kChunk, floatOf (kInfBits));
    chunkQ.assign (kChunk, kOne);
    chunkStage.assign (kChunk, kOne);
    chunkSums.assign (4 * kChunk, 0);

    sampleRate = (std::size_t) initRate;
    lookaheadMs = std::min (5.0f, maxLookaheadMs);
    attackMs = 5.0f;
    releaseMs = 10.0f;
    threshold = pendingThreshold = 1.0f;
    knee = 1.0f;
    alr = false;
    mode = 1;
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
    const std::size_t a = std::clamp (toSamples (attackMs), std::min<std::size_t> (8, nlk), nlk);
    const std::size_t r = std::clamp (toSamples (releaseMs), std::size_t (8), std::max<std::size_t> (8, 2 * nlk));
    attackSamples = a;
    releaseSamples = r;

    std::size_t la = a, hpost = 0, lr = r;
    if (variant == 1 || variant == 2)
        la = a - a / 2;
    if (variant == 1 || variant == 3)
    {
        hpost = r / 2;
        lr = r - hpost;
    }

    // The ramp's own recovery must not outlast the release, so a long attack with a short
    // release keeps its start but ramps later.
    const std::size_t ramp = a == 0 ? 1 : std::max<std::size_t> (1, std::min (la, hpost + lr));
    const std::size_t holdBefore = a == 0 ? 0 : a - ramp;
    window = holdBefore + ramp;
    feedLag = nlk - (window - 1);

    const double q = (double) kQ;
    if (family == kLinear)
    {
        boxLen[0] = ramp;
        boxScale[0] = 1.0 / ((double) ramp * q);
    }
    else if (family == kHermite)
    {
        boxLen[0] = (ramp + 1) / 2;
        boxLen[1] = ramp - boxLen[0] + 1;
        boxScale[0] = 1.0 / (double) boxLen[0];
        boxScale[1] = 1.0 / ((double) boxLen[1] * q);
    }
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            boxLen[i] = std::max<std::size_t> (1, ramp >> i);
            boxScale[i] = 0.25 / ((double) boxLen[i] * q);
        }
    }

    holdAfter = (std::uint32_t) hpost;
    releaseLen = (std::uint32_t) std::max<std::size_t> (1, lr);
    invReleaseLen = 1.0f / (float) releaseLen;
}

void Limiter::resetHistory()
{
    std::fill (absRing.begin(), absRing.end(), 0.0f);
    std::fill (reqRing.begin(), reqRing.end(), 1.0f);
    level0 = 1.0f;
    prevEnv = 1.0f;
    previous[0] = previous[1] = 0.0f;
    counter = 0x40000000u;
}

template <int F>
float Limiter::shapeFromHold (std::uint32_t holdBits, std::size_t env)
{
    const std::int32_t hq = (std::int32_t) (floatOf (holdBits) * kQ);
    const std::size_t m = mask;
    std::int32_t* const hold = holdRing.data();
    if constexpr (F == kLinear)
    {
        sums[0] += hq - hold[(env - boxLen[0]) & m];
        hold[env & m] = hq;
        return (float) ((double) sums[0] * boxScale[0]);
    }
    else if constexpr (F == kHermite)
    {
        sums[0] += hq - hold[(env - boxLen[0]) & m];
        hold[env & m] = hq;
        const std::int32_t y1 = (std::int32_t) ((double) sums[0] * boxScale[0]);
        std::int32_t* const stage = stageRing.data();
        sums[1] += y1 - stage[(env - boxLen[1]) & m];
        stage[env & m] = y1;
        return (float) ((double) sums[1] * boxScale[1]);
    }
    else
    {
        const std::int32_t o0 = hold[(env - boxLen[0]) & m];
        const std::int32_t o1 = hold[(env - boxLen[1]) & m];
        const std::int32_t o2 = hold[(env - boxLen[2]) & m];
        const std::int32_t o3 = hold[(env - boxLen[3]) & m];
        hold[env & m] = hq;
        sums[0] += hq - o0;
        sums[1] += hq - o1;
        sums[2] += hq - o2;
        sums[3] += hq - o3;
        return (float) ((double) sums[0] * boxScale[0] + (double) sums[1] * boxScale[1] + (double) sums[2] * boxScale[2] + (double) sums[3] * boxScale[3]);
    }
}

void Limiter::rebuild()
{
    // Requests still in the history are recomputed for the current threshold, so audio that is
    // already in the look-ahead pipeline meets a lowered ceiling.
    const std::size_t span = mask + 1;
    for (std::size_t j = 0; j < span; ++j)
    {
        const std::size_t q = (std::size_t) (pos + j) & mask;
        reqRing[q] = requiredGain (absRing[q], threshold);
    }

    std::fill (holdRing.begin(), holdRing.end(), kOne);
    std::fill (stageRing.begin(), stageRing.end(), kOne);
    for (int i = 0; i < 4; ++i)
        sums[i] = (std::int64_t) boxLen[i] * kOne;
    std::fill (suffix.begin(), suffix.begin() + (std::ptrdiff_t) window + 1, floatOf (kInfBits));
    segPos = 0;
    prefixMin = kInfBits;

    // Replay just enough recent input to bring the shaping stages to where process() left off.
    const std::size_t support = boxLen[0] + (family == kHermite ? boxLen[1] - 1 : 0);
    const std::uint64_t start = pos - nlk - (support - 1);
    const std::size_t feeds = (window - 1) + (support - 1);
    for (std::size_t c = 0; c < feeds; ++c)
    {
        const std::uint64_t f = start + c;
        const std::uint32_t v = bitsOf (reqRing[f & mask]);
        prefixMin = segPos == 0 ? v : std::min (prefixMin, v);
        const std::uint32_t hb = std::min (bitsOf (suffix[segPos + 1]), prefixMin);
        if (++segPos == window)
        {
            computeSuffix (f);
            segPos = 0;
        }
        if (c + 1 >= window)
        {
            const std::size_t env = (std::size_t) (f - (window - 1));
            if (family == kLinear)
                shapeFromHold<kLinear> (hb, env);
            else if (family == kHermite)
                shapeFromHold<kHermite> (hb, env);
            else
                shapeFromHold<kExponential> (hb, env);
        }
    }
}

} // namespace zdsp
