// The limiter's per-block work: each stage runs over a whole chunk before the next one starts.
#include "dsp/Limiter.h"
#include "dsp/LimiterKernels.h"

namespace zdsp
{
using namespace limiter_detail;

namespace
{
    template <typename T>
    void toRing (const T* src, std::vector<T>& ring, std::size_t m, std::uint64_t first, std::size_t n)
    {
        for (std::size_t i = 0; i < n;)
        {
            const std::size_t q = (std::size_t) (first + i) & m;
            const std::size_t run = std::min (n - i, m + 1 - q);
            std::copy (src + i, src + i + run, ring.data() + q);
            i += run;
        }
    }

    template <typename T>
    void fromRing (const std::vector<T>& ring, std::size_t m, std::uint64_t first, T* dst, std::size_t n)
    {
        for (std::size_t i = 0; i < n;)
        {
            const std::size_t q = (std::size_t) (first + i) & m;
            const std::size_t run = std::min (n - i, m + 1 - q);
            std::copy (ring.data() + q, ring.data() + q + run, dst + i);
            i += run;
        }
    }
} // namespace

void Limiter::computeSuffix (std::uint64_t lastFed)
{
    // The segment may wrap around the ring: the later piece first, then the earlier one.
    const std::size_t w = window;
    const std::size_t q = (std::size_t) (lastFed - (w - 1)) & mask;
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
    // Chunk index k holds position pos - 1 + k: the previous newest sample is asked again now that its
    // right neighbour is known, and the newest one asks with its own level until the next call.
    const float thr = threshold;
    float* const xs = chunkX.data();
    float* const rq = chunkReq.data();
    xs[0] = previous[1];
    xs[1] = previous[0];
    std::copy (sideChain, sideChain + n, xs + 2);
    kernels->requests (xs, rq, n, thr);
    rq[n] = plainRequest (xs[n + 1], thr);
    if (feedLag == 0) // no lookahead: the hold reads each request at once, before it can be asked again
        for (std::size_t j = 0; j < n; ++j)
            chunkTentative[j] = plainRequest (xs[j + 2], thr);

    toRing (rq, reqRing, mask, pos - 1, n + 1);
    toRing (sideChain, xRing, mask, pos, n);
    previous[1] = xs[n];
    previous[0] = xs[n + 1];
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
            const std::size_t q = (std::size_t) f & m;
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
    const std::size_t m = mask;
    std::uint32_t* const p0 = chunkP0.data();
    carry0 = kernels->quantisedPrefix (hold, quantum, p0, n, carry0);
    toRing (p0, pRing0, m, t0, n);
    if (family == kLinear)
    {
        fromRing (pRing0, m, t0 - boxLen[0], chunkOld[0].data(), n);
        kernels->boxGain (p0, chunkOld[0].data(), boxScale[0], y, n);
    }
    else if (family == kHermite)
    {
        fromRing (pRing0, m, t0 - boxLen[0], chunkOld[0].data(), n);
        std::uint32_t* const p1 = chunkP1.data();
        carry1 = kernels->stagePrefix (p0, chunkOld[0].data(), boxScale[0], (std::int32_t) quantum, p1, n, carry1);
        toRing (p1, pRing1, m, t0, n);
        fromRing (pRing1, m, t0 - boxLen[1], chunkOld[1].data(), n);
        kernels->boxGain (p1, chunkOld[1].data(), boxScale[1], y, n);
    }
    else
    {
        const std::uint32_t* old[4];
        for (int i = 0; i < 4; ++i)
        {
            fromRing (pRing0, m, t0 - boxLen[i], chunkOld[i].data(), n);
            old[i] = chunkOld[i].data();
        }
        kernels->boxes4Gain (p0, old, boxScale, y, n);
    }
}

void Limiter::process (float* gain, const float* sideChain, std::size_t n)
{
    update_settings();
    // Small enough that the newest position written never reaches the oldest one still read.
    const std::size_t chunk = std::min (kChunk, mask - nlk);
    float* const hold = chunkHold.data();
    float* const y = chunkShape.data();
    float* const req = chunkClamp.data();
    while (n > 0)
    {
        const std::size_t c = std::min (n, chunk);
        detect (sideChain, c);
        slide (pos, c, hold);
        shape (pos, hold, y, c);
        kernels->release[family] (release, y, gain, c);

        // The last clamp against each sample's own request makes the ceiling exact.
        if (feedLag != 0)
            fromRing (reqRing, mask, pos - nlk, req, c);
        else
            std::copy (chunkTentative.begin(), chunkTentative.begin() + (std::ptrdiff_t) c, req);
        for (std::size_t i = 0; i < c; ++i)
            gain[i] = std::min (gain[i], req[i]);

        pos += c;
        gain += c;
        sideChain += c;
        n -= c;
    }
}
} // namespace zdsp
