// The limiter's per-block work: each stage runs over a whole chunk before the next one starts.
#include "dsp/Limiter.h"
#include "dsp/LimiterDetail.h"

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace zdsp
{
using namespace limiter_detail;

void Limiter::computeSuffix (std::uint64_t lastFed)
{
    // Requests are positive floats (or the infinity bits), which order like their bit patterns.
    const std::uint64_t first = lastFed - (window - 1);
    const float* const req = reqRing.data();
    float* const suf = suffix.data();
    float run = floatOf (kInfBits);
    std::size_t j = window;
#if defined(__SSE2__)
    const __m128 inf1 = _mm_castsi128_ps (_mm_set_epi32 ((int) kInfBits, 0, 0, 0));
    const __m128 inf2 = _mm_castsi128_ps (_mm_set_epi32 ((int) kInfBits, (int) kInfBits, 0, 0));
    while (j >= 4)
    {
        const std::size_t q = (std::size_t) (first + j - 4) & mask;
        if (q + 4 > mask + 1)
            break;
        __m128 v = _mm_loadu_ps (req + q);
        v = _mm_min_ps (v, _mm_or_ps (_mm_castsi128_ps (_mm_srli_si128 (_mm_castps_si128 (v), 4)), inf1));
        v = _mm_min_ps (v, _mm_or_ps (_mm_castsi128_ps (_mm_srli_si128 (_mm_castps_si128 (v), 8)), inf2));
        v = _mm_min_ps (v, _mm_set1_ps (run));
        _mm_storeu_ps (suf + j - 4, v);
        run = _mm_cvtss_f32 (v);
        j -= 4;
    }
#endif
    while (j-- > 0)
    {
        run = std::min (run, req[(first + j) & mask]);
        suf[j] = run;
    }
}

template <int F>
float Limiter::releaseCandidate() const
{
    if (counter < holdAfter)
        return level0;
    const std::uint32_t k = counter - holdAfter;
    if (k >= releaseLen)
        return 1.0f;
    const float u = (float) k * invReleaseLen;
    float s;
    if constexpr (F == kLinear)
        s = u;
    else if constexpr (F == kHermite)
        s = u * u * (3.0f - 2.0f * u);
    else
        s = expShape() (u);
    return level0 + (1.0f - level0) * s;
}

void Limiter::detectPeaks (const float* sideChain, std::size_t n)
{
    // Chunk index j holds position pos - 1 + j: the previous sample can still be raised by a peak
    // between it and the first new one.
    const float thr = threshold;
    const std::size_t m = mask;
    float* const xs = chunkX.data();
    float* const ab = chunkAbs.data();
    float* const rq = chunkReq.data();
    xs[0] = previous[1];
    xs[1] = previous[0];
    std::copy (sideChain, sideChain + n, xs + 2);
    for (std::size_t j = 1; j <= n; ++j)
    {
        const float a = std::fabs (xs[j + 1]);
        ab[j] = a <= FLT_MAX ? a : FLT_MAX; // NaN and infinity ask for the deepest reduction
    }
    if (feedLag == 0)
        for (std::size_t j = 1; j <= n; ++j)
            chunkShape[j - 1] = requiredGainFast (ab[j], thr); // read before any raise

    // A peak can fall between two side-chain samples, where even a 4x upsampled signal does not
    // show it; the parabola through a local extremum and its neighbours estimates it.
    {
        const std::size_t q = (std::size_t) (pos - 1) & m;
        const float peak = parabolaPeak (xs[0], xs[1], xs[2], absRing[q]);
        if (peak > absRing[q])
        {
            absRing[q] = peak;
            reqRing[q] = requiredGain (peak, thr);
        }
    }
    std::size_t j = 1;
#if defined(__SSE2__)
    const __m128 two = _mm_set1_ps (2.0f), eight = _mm_set1_ps (8.0f), zero = _mm_setzero_ps();
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)), largest = _mm_set1_ps (FLT_MAX);
    for (; j + 4 <= n; j += 4)
    {
        const __m128 before = _mm_loadu_ps (xs + j), centre = _mm_loadu_ps (xs + j + 1), after = _mm_loadu_ps (xs + j + 2);
        const __m128 level = _mm_loadu_ps (ab + j);
        const __m128 curvature = _mm_add_ps (_mm_sub_ps (before, _mm_mul_ps (two, centre)), after);
        const __m128 d = _mm_sub_ps (before, after);
        const __m128 peak = _mm_and_ps (absMask, _mm_sub_ps (centre, _mm_div_ps (_mm_mul_ps (d, d), _mm_mul_ps (eight, curvature))));
        const __m128 extremum = _mm_cmpgt_ps (_mm_mul_ps (_mm_sub_ps (centre, before), _mm_sub_ps (centre, after)), zero);
        const __m128 take = _mm_and_ps (extremum, _mm_and_ps (_mm_cmpgt_ps (peak, level), _mm_cmple_ps (peak, largest)));
        _mm_storeu_ps (ab + j, _mm_or_ps (_mm_and_ps (take, peak), _mm_andnot_ps (take, level)));
    }
#endif
    for (; j < n; ++j)
        ab[j] = parabolaPeak (xs[j], xs[j + 1], xs[j + 2], ab[j]);

    j = 1;
#if defined(__SSE2__)
    const __m128 t4 = _mm_set1_ps (thr), one = _mm_set1_ps (1.0f), minGain = _mm_set1_ps (kMinGain);
    for (; j + 4 <= n + 1; j += 4)
    {
        const __m128 a = _mm_loadu_ps (ab + j);
        __m128 g = _mm_div_ps (t4, a);
        const __m128i down = _mm_castps_si128 (_mm_cmpgt_ps (_mm_mul_ps (a, g), t4)); // -1 where rounded up
        g = _mm_max_ps (_mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (g), down)), minGain);
        const __m128 over = _mm_cmpgt_ps (a, t4);
        _mm_storeu_ps (rq + j, _mm_or_ps (_mm_and_ps (over, g), _mm_andnot_ps (over, one)));
    }
#endif
    for (; j <= n; ++j)
        rq[j] = requiredGainFast (ab[j], thr);

    for (j = 1; j <= n;)
    {
        const std::size_t q = (std::size_t) (pos - 1 + j) & m;
        const std::size_t run = std::min (n + 1 - j, m + 1 - q);
        std::copy (ab + j, ab + j + run, absRing.data() + q);
        std::copy (rq + j, rq + j + run, reqRing.data() + q);
        j += run;
    }
    previous[1] = xs[n];
    previous[0] = xs[n + 1];
}

void Limiter::slidingMinimum (std::size_t n)
{
    // van Herk / Gil-Werman: a running minimum since the segment start, and for the rest of the
    // window the suffix minima of the previous segment.
    const std::size_t m = mask, w = window;
    const float* const suf = suffix.data();
    float* const hold = chunkHold.data();
    std::uint64_t f = pos - feedLag;
    for (std::size_t i = 0; i < n;)
    {
        std::size_t run = std::min (n - i, w - segPos);
        const float* src = chunkShape.data() + i;
        if (feedLag != 0)
        {
            const std::size_t q = (std::size_t) f & m;
            run = std::min (run, m + 1 - q);
            src = reqRing.data() + q;
        }
        float pm = segPos == 0 ? floatOf (kInfBits) : floatOf (prefixMin);
        const float* const sfx = suf + segPos + 1;
        float* const out = hold + i;
        std::size_t k = 0;
#if defined(__SSE2__)
        const __m128 inf1 = _mm_castsi128_ps (_mm_set_epi32 (0, 0, 0, (int) kInfBits));
        const __m128 inf2 = _mm_castsi128_ps (_mm_set_epi32 (0, 0, (int) kInfBits, (int) kInfBits));
        for (; k + 4 <= run; k += 4)
        {
            __m128 v = _mm_loadu_ps (src + k);
            v = _mm_min_ps (v, _mm_or_ps (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 4)), inf1));
            v = _mm_min_ps (v, _mm_or_ps (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 8)), inf2));
            v = _mm_min_ps (v, _mm_set1_ps (pm));
            _mm_storeu_ps (out + k, _mm_min_ps (v, _mm_loadu_ps (sfx + k)));
            pm = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3)));
        }
#endif
        for (; k < run; ++k)
        {
            pm = std::min (pm, src[k]);
            out[k] = std::min (sfx[k], pm);
        }
        prefixMin = bitsOf (pm);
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

namespace
{
    // Running box sum over `len` values: out[i] = sum after adding cur[i] and dropping the value `len`
    // positions back, which is still in the ring for the first len values of the chunk.
    void boxSums (const std::int32_t* cur, const std::int32_t* ring, std::size_t m, std::size_t env0, std::size_t len, std::size_t n, std::int64_t& sum, std::int64_t* out)
    {
        const std::size_t head = std::min (len, n);
        std::int64_t s = sum;
        for (std::size_t i = 0; i < head;)
        {
            const std::size_t q = (env0 + i - len) & m;
            const std::size_t run = std::min (head - i, m + 1 - q);
            const std::int32_t* const old = ring + q;
            const std::int32_t* const in = cur + i;
            std::int64_t* const dst = out + i;
            for (std::size_t k = 0; k < run; ++k)
            {
                s += in[k] - old[k];
                dst[k] = s;
            }
            i += run;
        }
        for (std::size_t i = head; i < n; ++i)
        {
            s += cur[i] - cur[i - len];
            out[i] = s;
        }
        sum = s;
    }

    void storeRing (const std::int32_t* cur, std::int32_t* ring, std::size_t m, std::size_t env0, std::size_t n)
    {
        for (std::size_t i = 0; i < n;)
        {
            const std::size_t q = (env0 + i) & m;
            const std::size_t run = std::min (n - i, m + 1 - q);
            std::copy (cur + i, cur + i + run, ring + q);
            i += run;
        }
    }

#if defined(__SSE2__)
    // Two non-negative sums below 2^52 as doubles, exactly.
    inline __m128d sumsToDouble (const std::int64_t* s)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s));
        const __m128i magic = _mm_set1_epi64x (0x4330000000000000ll);
        return _mm_sub_pd (_mm_castsi128_pd (_mm_or_si128 (v, magic)), _mm_set1_pd (4503599627370496.0));
    }
#endif

    // y[i] = float (s[i] * scale): a box sum back to a gain.
    void sumsToGain (const std::int64_t* s, double scale, float* y, std::size_t n)
    {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128d c = _mm_set1_pd (scale);
        for (; i + 4 <= n; i += 4)
        {
            const __m128 lo = _mm_cvtpd_ps (_mm_mul_pd (sumsToDouble (s + i), c));
            const __m128 hi = _mm_cvtpd_ps (_mm_mul_pd (sumsToDouble (s + i + 2), c));
            _mm_storeu_ps (y + i, _mm_movelh_ps (lo, hi));
        }
#endif
        for (; i < n; ++i)
            y[i] = (float) ((double) s[i] * scale);
    }
} // namespace

template <int F>
void Limiter::shapeChunk (std::size_t n)
{
    const float* const hb = chunkHold.data();
    float* const y = chunkShape.data();
    std::int32_t* const hq = chunkQ.data();
    std::int64_t* const s0 = chunkSums.data();
    const std::size_t env0 = (std::size_t) (pos - nlk), m = mask;
    for (std::size_t i = 0; i < n; ++i)
        hq[i] = (std::int32_t) (hb[i] * kQ);

    if constexpr (F == kLinear)
    {
        boxSums (hq, holdRing.data(), m, env0, boxLen[0], n, sums[0], s0);
        storeRing (hq, holdRing.data(), m, env0, n);
        sumsToGain (s0, boxScale[0], y, n);
    }
    else if constexpr (F == kHermite)
    {
        std::int32_t* const y1 = chunkStage.data();
        std::int64_t* const s1 = s0 + kChunk;
        boxSums (hq, holdRing.data(), m, env0, boxLen[0], n, sums[0], s0);
        storeRing (hq, holdRing.data(), m, env0, n);
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128d c0 = _mm_set1_pd (boxScale[0]);
        for (; i + 4 <= n; i += 4)
        {
            const __m128i lo = _mm_cvttpd_epi32 (_mm_mul_pd (sumsToDouble (s0 + i), c0));
            const __m128i hi = _mm_cvttpd_epi32 (_mm_mul_pd (sumsToDouble (s0 + i + 2), c0));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (y1 + i), _mm_unpacklo_epi64 (lo, hi));
        }
#endif
        for (; i < n; ++i)
            y1[i] = (std::int32_t) ((double) s0[i] * boxScale[0]);

        boxSums (y1, stageRing.data(), m, env0, boxLen[1], n, sums[1], s1);
        storeRing (y1, stageRing.data(), m, env0, n);
        sumsToGain (s1, boxScale[1], y, n);
    }
    else
    {
        std::int64_t* const sk[4] = { s0, s0 + kChunk, s0 + 2 * kChunk, s0 + 3 * kChunk };
        for (int k = 0; k < 4; ++k)
            boxSums (hq, holdRing.data(), m, env0, boxLen[k], n, sums[k], sk[k]);
        storeRing (hq, holdRing.data(), m, env0, n);
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128d c0 = _mm_set1_pd (boxScale[0]), c1 = _mm_set1_pd (boxScale[1]);
        const __m128d c2 = _mm_set1_pd (boxScale[2]), c3 = _mm_set1_pd (boxScale[3]);
        for (; i + 2 <= n; i += 2)
        {
            __m128d v = _mm_add_pd (_mm_mul_pd (sumsToDouble (sk[0] + i), c0), _mm_mul_pd (sumsToDouble (sk[1] + i), c1));
            v = _mm_add_pd (v, _mm_mul_pd (sumsToDouble (sk[2] + i), c2));
            v = _mm_add_pd (v, _mm_mul_pd (sumsToDouble (sk[3] + i), c3));
            _mm_storel_pi (reinterpret_cast<__m64*> (y + i), _mm_cvtpd_ps (v));
        }
#endif
        for (; i < n; ++i)
            y[i] = (float) ((double) sk[0][i] * boxScale[0] + (double) sk[1][i] * boxScale[1] + (double) sk[2][i] * boxScale[2] + (double) sk[3][i] * boxScale[3]);
    }
}

template <int F>
void Limiter::followRelease (float* gain, std::size_t n)
{
    const float* const y = chunkShape.data();
    const std::uint32_t releaseEnd = holdAfter + releaseLen;
    auto step = [&] (std::size_t i)
    {
        const float yi = y[i];
        if (counter < releaseEnd)
            ++counter;
        float cand = releaseCandidate<F>();
        if (yi <= cand && yi <= prevEnv)
        {
            level0 = yi;
            counter = 0;
            cand = yi;
        }
        prevEnv = yi;
        gain[i] = std::max (std::min (yi, cand), kMinGain);
    };

    for (std::size_t i = 0; i < n;)
    {
        // Right after a new minimum the candidate is at least that minimum, so a curve that keeps
        // falling (or stays flat) sets a new one at every sample.
        if (counter == 0)
        {
            while (i < n && y[i] <= prevEnv)
            {
                level0 = prevEnv = y[i];
                gain[i] = std::max (y[i], kMinGain);
                ++i;
            }
            if (i < n)
                step (i++);
            continue;
        }
#if defined(__SSE2__)
        // Rising or recovering: take four samples at once as long as none of them sets a new minimum.
        if (i + 4 <= n)
        {
            __m128i cs = _mm_set1_epi32 ((int) counter);
            if (counter < releaseEnd)
            {
                const __m128i end = _mm_set1_epi32 ((int) releaseEnd);
                cs = _mm_add_epi32 (cs, _mm_set_epi32 (4, 3, 2, 1));
                const __m128i past = _mm_cmpgt_epi32 (cs, end);
                cs = _mm_or_si128 (_mm_and_si128 (past, end), _mm_andnot_si128 (past, cs));
            }
            const __m128i k = _mm_sub_epi32 (cs, _mm_set1_epi32 ((int) holdAfter));
            const __m128 u = _mm_mul_ps (_mm_cvtepi32_ps (k), _mm_set1_ps (invReleaseLen));
            __m128 shape;
            if constexpr (F == kLinear)
                shape = u;
            else if constexpr (F == kHermite)
                shape = _mm_mul_ps (_mm_mul_ps (u, u), _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (_mm_set1_ps (2.0f), u)));
            else
            {
                alignas (16) float uu[4], ss[4];
                alignas (16) std::int32_t kk[4];
                _mm_store_ps (uu, u);
                _mm_store_si128 (reinterpret_cast<__m128i*> (kk), k);
                for (int l = 0; l < 4; ++l)
                    ss[l] = (kk[l] >= 0 && kk[l] < (std::int32_t) releaseLen) ? expShape() (uu[l]) : 0.0f;
                shape = _mm_load_ps (ss);
            }
            const __m128 lv = _mm_set1_ps (level0), one = _mm_set1_ps (1.0f);
            __m128 cand = _mm_add_ps (lv, _mm_mul_ps (_mm_sub_ps (one, lv), shape));
            const __m128 held = _mm_castsi128_ps (_mm_cmplt_epi32 (k, _mm_setzero_si128()));
            const __m128 done = _mm_castsi128_ps (_mm_cmpgt_epi32 (k, _mm_set1_epi32 ((int) releaseLen - 1)));
            cand = _mm_or_ps (_mm_and_ps (held, lv), _mm_andnot_ps (held, cand));
            cand = _mm_or_ps (_mm_and_ps (done, one), _mm_andnot_ps (done, cand));
            const __m128 yv = _mm_loadu_ps (y + i);
            const __m128 prev = _mm_move_ss (_mm_shuffle_ps (yv, yv, _MM_SHUFFLE (2, 1, 0, 0)), _mm_set_ss (prevEnv));
            const __m128 fresh = _mm_and_ps (_mm_cmple_ps (yv, cand), _mm_cmple_ps (yv, prev));
            if (_mm_movemask_ps (fresh) == 0)
            {
                _mm_storeu_ps (gain + i, _mm_max_ps (_mm_min_ps (yv, cand), _mm_set1_ps (kMinGain)));
                counter = (std::uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (cs, _MM_SHUFFLE (3, 3, 3, 3)));
                prevEnv = y[i + 3];
                i += 4;
                continue;
            }
        }
#endif
        step (i++);
    }

    // The last clamp against each sample's own request.
    const float* req = chunkTentative.data();
    if (feedLag != 0)
    {
        const std::size_t env0 = (std::size_t) (pos - nlk);
        for (std::size_t i = 0; i < n;)
        {
            const std::size_t q = (env0 + i) & mask;
            const std::size_t run = std::min (n - i, mask + 1 - q);
            std::copy (reqRing.data() + q, reqRing.data() + q + run, chunkTentative.data() + i);
            i += run;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        gain[i] = std::min (gain[i], req[i]);
}

template <int F>
void Limiter::run (float* gain, const float* sideChain, std::size_t n)
{
    // Small enough that the newest position written never reaches the oldest one still read.
    const std::size_t chunk = std::min (kChunk, mask - nlk);
    while (n > 0)
    {
        const std::size_t c = std::min (n, chunk);
        detectPeaks (sideChain, c);
        if (feedLag == 0)
            std::copy (chunkShape.begin(), chunkShape.begin() + (std::ptrdiff_t) c, chunkTentative.begin());
        slidingMinimum (c);
        shapeChunk<F> (c);
        followRelease<F> (gain, c);
        pos += c;
        gain += c;
        sideChain += c;
        n -= c;
    }
}

void Limiter::process (float* gain, const float* sideChain, std::size_t n)
{
    update_settings();
    if (family == kLinear)
        run<kLinear> (gain, sideChain, n);
    else if (family == kHermite)
        run<kHermite> (gain, sideChain, n);
    else
        run<kExponential> (gain, sideChain, n);
}
} // namespace zdsp
