// The limiter's per-block work: each stage runs over a whole chunk before the next one starts.
#include "dsp/Limiter.h"
#include "dsp/LimiterKernels.h"

namespace zdsp
{
using namespace limiter_detail;

namespace
{
    // Calls f (i, run, q...) over [0, n) in runs within which every ring index base + i stays contiguous.
    template <typename F, typename... B>
    void forRuns (std::size_t n, std::size_t m, F&& f, B... bases)
    {
        for (std::size_t i = 0; i < n;)
        {
            std::size_t run = n - i;
            ((run = std::min (run, m + 1 - ((std::size_t) (bases + i) & m))), ...);
            f (i, run, (std::size_t) (bases + i) & m...);
            i += run;
        }
    }
} // namespace

void Limiter::computeSuffix (std::uint64_t lastFed)
{
    // The segment may wrap around the ring: the later piece first, then the earlier one.
    const std::size_t w = window;
    const std::size_t q = reqAt (lastFed - (w - 1));
    const std::size_t first = std::min (w, mask + 1 - q);
    float* const suf = suffix.data();
    float run = floatOf (kInfBits);
    if (first < w)
    {
        kernels->suffixMin (reqRing.data(), suf + first, w - first, run);
        run = suf[first];
    }
    kernels->suffixMin (reqRing.data() + q, suf, first, run);
    suf[w] = floatOf (kInfBits);
}

void Limiter::detect (const float* sideChain, std::size_t n)
{
    // Request p is asked with the samples p - 1, p, p + 1. The previous call's newest sample is asked
    // again now that its right neighbour is known; the two oldest requests of the call still read the
    // previous call's samples, the rest read the side chain only; the newest sample asks with its own
    // level until the next call.
    const float thr = threshold;
    if (feedLag == 0) // no lookahead: the hold reads each request at once, before it can be asked again
        for (std::size_t j = 0; j < n; ++j)
            chunkTentative[j] = plainRequest (sideChain[j], thr);
    const float next = n >= 2 ? sideChain[1] : 0.0f;
    reqRing[reqAt (pos - 1)] = sampleRequest (previous[1], previous[0], sideChain[0], thr);
    xRing[(std::size_t) pos & mask] = sideChain[0];
    if (n >= 2)
    {
        reqRing[reqAt (pos)] = sampleRequest (previous[0], sideChain[0], next, thr);
        xRing[(std::size_t) (pos + 1) & mask] = next;
    }
    // request pos + 1 + i lives at ring index pos + 2 + i, where its right neighbour's sample goes too
    if (n > 2)
        forRuns (
            n - 2,
            mask,
            [&] (std::size_t i, std::size_t run, std::size_t q)
            { kernels->requests (sideChain + i, reqRing.data() + q, xRing.data() + q, run, thr); },
            pos + 2);
    reqRing[reqAt (pos - 1 + n)] = plainRequest (sideChain[n - 1], thr);
    previous[1] = n >= 2 ? sideChain[n - 2] : previous[0];
    previous[0] = sideChain[n - 1];
}

void Limiter::slide (std::uint64_t t0, std::size_t n, float* hold)
{
    // van Herk / Gil-Werman: a running minimum since the segment start, and for the rest of the
    // window the suffix minima of the previous segment.
    const std::size_t m = mask, w = window;
    std::uint64_t f = t0 - feedLag;
    for (std::size_t i = 0; i < n;)
    {
        std::size_t run = std::min (n - i, w - segPos);
        const float* src = chunkTentative.data() + i;
        if (feedLag != 0)
        {
            const std::size_t q = reqAt (f);
            run = std::min (run, m + 1 - q);
            src = reqRing.data() + q;
        }
        const float pm = segPos == 0 ? floatOf (kInfBits) : prefixMin;
        prefixMin = kernels->prefixMin (src, suffix.data() + segPos + 1, hold + i, run, pm);
        segPos += run;
        f += run;
        i += run;
        if (segPos == w)
        {
            computeSuffix (f - 1);
            segPos = 0;
        }
    }
}

void Limiter::shape (std::uint64_t t0, const float* hold, float* y, std::size_t n)
{
    // The running sums live in their rings only; each run reads its own earlier sums from there.
    std::uint32_t* const r0 = pRing0.data();
    std::uint32_t* const r1 = pRing1.data();
    const Kernels& k = *kernels;
    if (family == kLinear)
        forRuns (
            n,
            mask,
            [&] (std::size_t i, std::size_t run, std::size_t q, std::size_t o)
            {
                carry0 = k.quantisedPrefix (hold + i, quantum, r0 + q, run, carry0);
                k.boxGain (r0 + q, r0 + o, boxScale[0], y + i, run);
            },
            t0,
            t0 - boxLen[0]);
    else if (family == kHermite)
        forRuns (
            n,
            mask,
            [&] (std::size_t i, std::size_t run, std::size_t q, std::size_t o0, std::size_t o1)
            {
                carry0 = k.quantisedPrefix (hold + i, quantum, r0 + q, run, carry0);
                carry1 = k.stagePrefix (r0 + q, r0 + o0, stageShift, r1 + q, run, carry1);
                k.boxGain (r1 + q, r1 + o1, boxScale[1], y + i, run);
            },
            t0,
            t0 - boxLen[0],
            t0 - boxLen[1]);
    else
        forRuns (
            n,
            mask,
            [&] (std::size_t i, std::size_t run, std::size_t q, std::size_t o0, std::size_t o1, std::size_t o2, std::size_t o3)
            {
                carry0 = k.quantisedPrefix (hold + i, quantum, r0 + q, run, carry0);
                const std::uint32_t* old[4] = { r0 + o0, r0 + o1, r0 + o2, r0 + o3 };
                k.boxes4Gain (r0 + q, old, boxScale, y + i, run);
            },
            t0,
            t0 - boxLen[0],
            t0 - boxLen[1],
            t0 - boxLen[2],
            t0 - boxLen[3]);
}

void Limiter::process (float* gain, const float* sideChain, std::size_t n)
{
    update_settings();
    // Small enough that the newest position written never reaches the oldest one still read.
    const std::size_t chunk = std::min (kChunk, mask - nlk);
    float* const hold = chunkHold.data();
    float* const y = chunkShape.data();
    while (n > 0)
    {
        const std::size_t c = std::min (n, chunk);
        detect (sideChain, c);
        slide (pos, c, hold);
        shape (pos, hold, y, c);
        // The follower also clamps each gain to its sample's own request, which makes the ceiling exact.
        if (feedLag != 0)
            forRuns (
                c,
                mask,
                [&] (std::size_t i, std::size_t run, std::size_t q)
                { kernels->release (release, y + i, reqRing.data() + q, gain + i, run); },
                pos - nlk + 1);
        else
            kernels->release (release, y, chunkTentative.data(), gain, c);

        pos += c;
        gain += c;
        sideChain += c;
        n -= c;
    }
}
} // namespace zdsp
