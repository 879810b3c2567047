// The limiter's inner loops for CPUs with AVX2: eight lanes at a time, each lane computing exactly what
// the portable loop computes, which also finishes every chunk's last few samples.
#include "dsp/LimiterKernels.h"
#include "dsp/Simd.h"

namespace zdsp::limiter_detail
{
#if ZDSP_X86
namespace
{
    const Kernels& portable() { return portableKernels(); }

    ZDSP_AVX2 inline __m256 lastLane (__m256 v) { return _mm256_permutevar8x32_ps (v, _mm256_set1_epi32 (7)); }
    ZDSP_AVX2 inline __m256i lastLane (__m256i v) { return _mm256_permutevar8x32_epi32 (v, _mm256_set1_epi32 (7)); }

    // Inclusive running minimum across the eight lanes, lane 0 first. A lane may meet itself again (the
    // minimum does not mind), so each step is one permute and one min.
    ZDSP_AVX2 inline __m256 scanMin (__m256 v)
    {
        v = _mm256_min_ps (v, _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6)));
        v = _mm256_min_ps (v, _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (0, 1, 0, 1, 2, 3, 4, 5)));
        return _mm256_min_ps (v, _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (0, 1, 2, 3, 0, 1, 2, 3)));
    }

    // Inclusive running minimum across the lanes, lane 7 first.
    ZDSP_AVX2 inline __m256 scanMinBackward (__m256 v)
    {
        v = _mm256_min_ps (v, _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 7)));
        v = _mm256_min_ps (v, _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (2, 3, 4, 5, 6, 7, 6, 7)));
        return _mm256_min_ps (v, _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (4, 5, 6, 7, 4, 5, 6, 7)));
    }

    // Inclusive running sum across the lanes, wrapping.
    ZDSP_AVX2 inline __m256i scanAdd (__m256i v)
    {
        v = _mm256_add_epi32 (v, _mm256_slli_si256 (v, 4));
        v = _mm256_add_epi32 (v, _mm256_slli_si256 (v, 8));
        return _mm256_add_epi32 (v, _mm256_shuffle_epi32 (_mm256_permute2x128_si256 (v, v, 0x08), 0xff));
    }

    ZDSP_AVX2 void requests (const float* xs, float* req, float* xOut, std::size_t n, float thr)
    {
        const __m256 t = _mm256_set1_ps (thr), largest = _mm256_set1_ps (FLT_MAX), one = _mm256_set1_ps (1.0f);
        const __m256 eighth = _mm256_set1_ps (0.125f), minGain = _mm256_set1_ps (kMinGain), zero = _mm256_setzero_ps();
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8)
        {
            const __m256 before = _mm256_loadu_ps (xs + k), centre = _mm256_loadu_ps (xs + k + 1), after = _mm256_loadu_ps (xs + k + 2);
            const __m256 a = _mm256_min_ps (abs8 (centre), largest); // NaN and infinity give the largest
            const __m256 extremum = _mm256_cmp_ps (_mm256_mul_ps (_mm256_sub_ps (centre, before), _mm256_sub_ps (centre, after)), zero, _CMP_GT_OQ);
            const __m256 level = _mm256_add_ps (a, _mm256_and_ps (extremum, _mm256_mul_ps (abs8 (_mm256_sub_ps (before, after)), eighth)));
            const __m256 g = _mm256_div_ps (t, level);
            const __m256i roundedUp = _mm256_castps_si256 (_mm256_cmp_ps (_mm256_mul_ps (level, g), t, _CMP_GT_OQ));
            const __m256 down = _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_castps_si256 (g), roundedUp));
            _mm256_storeu_ps (req + k, _mm256_min_ps (_mm256_max_ps (down, minGain), one));
            _mm256_storeu_ps (xOut + k, after);
        }
        portable().requests (xs + k, req + k, xOut + k, n - k, thr);
    }

    // Running minima need few shuffles when the samples are in memory: the minimum of the eight samples
    // ending at each lane is four overlapping loads and one half-swap with the previous vector, and
    // the running minimum is that against the previous vector's running minimum, lane by lane.
    ZDSP_AVX2 inline __m256 minOf4 (const float* x) // lane i: minimum of x[i - 3 .. i]
    {
        return _mm256_min_ps (_mm256_min_ps (_mm256_loadu_ps (x), _mm256_loadu_ps (x - 1)), _mm256_min_ps (_mm256_loadu_ps (x - 2), _mm256_loadu_ps (x - 3)));
    }

    ZDSP_AVX2 float prefixMin (const float* src, const float* sfx, float* out, std::size_t n, float pm)
    {
        std::size_t k = 0;
        if (n >= 8)
        {
            // the first vector has nothing before it in this call: scanned in registers
            __m256 running = _mm256_min_ps (scanMin (_mm256_loadu_ps (src)), _mm256_set1_ps (pm));
            _mm256_storeu_ps (out, _mm256_min_ps (_mm256_loadu_ps (sfx), running));
            k = 8;
            if (n >= 16)
            {
                __m256 last4 = _mm256_permutevar8x32_ps (minOf4 (src + 3), _mm256_setr_epi32 (0, 0, 0, 0, 1, 2, 3, 4));
                for (; k + 8 <= n; k += 8)
                {
                    const __m256 m4 = minOf4 (src + k);
                    const __m256 m8 = _mm256_min_ps (m4, _mm256_permute2f128_ps (last4, m4, 0x21));
                    running = _mm256_min_ps (running, m8);
                    last4 = m4;
                    _mm256_storeu_ps (out + k, _mm256_min_ps (_mm256_loadu_ps (sfx + k), running));
                }
            }
            pm = _mm256_cvtss_f32 (lastLane (running));
        }
        return portable().prefixMin (src + k, sfx + k, out + k, n - k, pm);
    }

    ZDSP_AVX2 inline __m256 minOf4Ahead (const float* x) // lane i: minimum of x[i .. i + 3]
    {
        return _mm256_min_ps (_mm256_min_ps (_mm256_loadu_ps (x), _mm256_loadu_ps (x + 1)), _mm256_min_ps (_mm256_loadu_ps (x + 2), _mm256_loadu_ps (x + 3)));
    }

    ZDSP_AVX2 void suffixMin (const float* src, float* suf, std::size_t n, float run)
    {
        std::size_t k = n;
        if (n >= 8)
        {
            // the last vector has nothing after it in this call: scanned in registers
            __m256 running = _mm256_min_ps (scanMinBackward (_mm256_loadu_ps (src + n - 8)), _mm256_set1_ps (run));
            _mm256_storeu_ps (suf + n - 8, running);
            k = n - 8;
            if (n >= 16)
            {
                __m256 next4 = _mm256_permutevar8x32_ps (minOf4Ahead (src + n - 11), _mm256_setr_epi32 (3, 4, 5, 6, 7, 7, 7, 7));
                for (; k >= 8; k -= 8)
                {
                    const __m256 m4 = minOf4Ahead (src + k - 8);
                    const __m256 m8 = _mm256_min_ps (m4, _mm256_permute2f128_ps (m4, next4, 0x21));
                    running = _mm256_min_ps (running, m8);
                    next4 = m4;
                    _mm256_storeu_ps (suf + k - 8, running);
                }
            }
            run = _mm256_cvtss_f32 (running);
        }
        portable().suffixMin (src, suf, k, run);
    }

    ZDSP_AVX2 std::uint32_t quantisedPrefix (const float* hold, float q, std::uint32_t* p, std::size_t n, std::uint32_t carry)
    {
        std::size_t k = 0;
        if (n >= 8)
        {
            const __m256 qv = _mm256_set1_ps (q);
            __m256i c = _mm256_set1_epi32 ((int) carry);
            for (; k + 8 <= n; k += 8)
            {
                const __m256i h = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_loadu_ps (hold + k), qv));
                const __m256i v = scanAdd (h);
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p + k), _mm256_add_epi32 (v, c));
                c = _mm256_add_epi32 (c, lastLane (v));
            }
            carry = (std::uint32_t) _mm256_cvtsi256_si32 (c);
        }
        return portable().quantisedPrefix (hold + k, q, p + k, n - k, carry);
    }

    ZDSP_AVX2 std::uint32_t stagePrefix (const std::uint32_t* p, const std::uint32_t* old, unsigned shift, std::uint32_t* out, std::size_t n, std::uint32_t carry)
    {
        std::size_t k = 0;
        if (n >= 8)
        {
            const __m128i by = _mm_cvtsi32_si128 ((int) shift);
            __m256i sum = _mm256_set1_epi32 ((int) carry);
            for (; k + 8 <= n; k += 8)
            {
                const __m256i box = _mm256_sub_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p + k)), _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (old + k)));
                const __m256i v = scanAdd (_mm256_srl_epi32 (box, by));
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + k), _mm256_add_epi32 (v, sum));
                sum = _mm256_add_epi32 (sum, lastLane (v));
            }
            carry = (std::uint32_t) _mm256_cvtsi256_si32 (sum);
        }
        return portable().stagePrefix (p + k, old + k, shift, out + k, n - k, carry);
    }

    ZDSP_AVX2 inline __m256 boxValue (const std::uint32_t* p, const std::uint32_t* old, __m256 c)
    {
        const __m256i box = _mm256_sub_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)), _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (old)));
        return _mm256_mul_ps (_mm256_cvtepi32_ps (box), c);
    }

    ZDSP_AVX2 void boxGain (const std::uint32_t* p, const std::uint32_t* old, float c, float* y, std::size_t n)
    {
        const __m256 cv = _mm256_set1_ps (c), one = _mm256_set1_ps (1.0f);
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8)
            _mm256_storeu_ps (y + k, _mm256_min_ps (boxValue (p + k, old + k, cv), one));
        portable().boxGain (p + k, old + k, c, y + k, n - k);
    }

    ZDSP_AVX2 void boxes4Gain (const std::uint32_t* p, const std::uint32_t* const* old, const float* c, float* y, std::size_t n)
    {
        const __m256 c0 = _mm256_set1_ps (c[0]), c1 = _mm256_set1_ps (c[1]), c2 = _mm256_set1_ps (c[2]), c3 = _mm256_set1_ps (c[3]);
        const __m256 one = _mm256_set1_ps (1.0f);
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8)
        {
            __m256 s = boxValue (p + k, old[0] + k, c0);
            s = _mm256_add_ps (s, boxValue (p + k, old[1] + k, c1));
            s = _mm256_add_ps (s, boxValue (p + k, old[2] + k, c2));
            s = _mm256_add_ps (s, boxValue (p + k, old[3] + k, c3));
            _mm256_storeu_ps (y + k, _mm256_min_ps (s, one));
        }
        const std::uint32_t* rest[4] = { old[0] + k, old[1] + k, old[2] + k, old[3] + k };
        portable().boxes4Gain (p + k, rest, c, y + k, n - k);
    }

    ZDSP_AVX2 void release (ReleaseState& state, const float* y, const float* req, float* gain, std::size_t n)
    {
        // The state lives in registers here; the previous shaped value of every sample but the
        // first is y itself, one to the left.
        ReleaseState s = state;
        const __m256 minGain = _mm256_set1_ps (kMinGain), one = _mm256_set1_ps (1.0f);
        const std::uint32_t releaseEnd = s.holdAfter + s.releaseLen;
        __m256 lv = _mm256_set1_ps (s.level0), span = _mm256_set1_ps (1.0f - s.level0);
        float spanLevel = s.level0;
        std::size_t i = 0;
        while (i + 8 <= n)
        {
            const __m256 yv = _mm256_loadu_ps (y + i);
            const __m256 prev = i == 0 ? _mm256_blend_ps (_mm256_permutevar8x32_ps (yv, _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6)), _mm256_set1_ps (s.prevEnv), 1)
                                       : _mm256_loadu_ps (y + i - 1);
            const __m256 falling = _mm256_cmp_ps (yv, prev, _CMP_LE_OQ);
            const int fallingBits = _mm256_movemask_ps (falling);

            // Right after a new minimum the candidate is at least that minimum, so a curve that keeps
            // falling (or stays flat) sets a new one at every sample.
            if (s.counter == 0 && fallingBits == 0xff)
            {
                _mm256_storeu_ps (gain + i, _mm256_min_ps (_mm256_max_ps (yv, minGain), _mm256_loadu_ps (req + i)));
                s.level0 = y[i + 7];
                i += 8;
                continue;
            }

            // Recovered: the candidate is 1, so only a falling sample can start a new release.
            if (s.counter >= releaseEnd && fallingBits == 0)
            {
                _mm256_storeu_ps (gain + i, _mm256_min_ps (_mm256_max_ps (_mm256_min_ps (yv, one), minGain), _mm256_loadu_ps (req + i)));
                i += 8;
                continue;
            }

            // Otherwise take eight samples at once as long as none of them sets a new minimum; the
            // candidates of the next eight counts come from the shape table (1 from the end on).
            if (s.level0 != spanLevel)
            {
                spanLevel = s.level0;
                lv = _mm256_set1_ps (spanLevel);
                span = _mm256_set1_ps (1.0f - spanLevel);
            }
            const std::uint32_t base = std::min (s.counter, releaseEnd);
            const __m256 cand = _mm256_add_ps (lv, _mm256_mul_ps (span, _mm256_loadu_ps (s.shape + base + 1)));
            const __m256 out = _mm256_min_ps (_mm256_max_ps (_mm256_min_ps (yv, cand), minGain), _mm256_loadu_ps (req + i));
            const int fresh = _mm256_movemask_ps (_mm256_and_ps (_mm256_cmp_ps (yv, cand, _CMP_LE_OQ), falling));
            if (fresh == 0)
            {
                _mm256_storeu_ps (gain + i, out);
                s.counter = s.counter < releaseEnd ? std::min (s.counter + 8, releaseEnd) : s.counter;
                i += 8;
                continue;
            }
            // The samples before the first one that starts a new release are right as they are.
            const unsigned before = lowestSetBit ((unsigned) fresh);
            alignas (32) float lanes[8];
            _mm256_store_ps (lanes, out);
            for (unsigned l = 0; l < before; ++l)
                gain[i + l] = lanes[l];
            s.counter = s.counter < releaseEnd ? std::min (s.counter + before, releaseEnd) : s.counter;
            i += before;
            if (i > 0)
                s.prevEnv = y[i - 1];
            gain[i] = std::min (releaseStep (s, y[i]), req[i]);
            ++i;
        }
        if (i > 0)
            s.prevEnv = y[i - 1];
        for (; i < n; ++i)
            gain[i] = std::min (releaseStep (s, y[i]), req[i]);
        state = s;
    }
} // namespace

const Kernels* wideKernels (int level)
{
    // AVX2 only: an AVX-512 set halved the limiter's own time but lowered the clock for the rest of the
    // block (the meters most), so the whole block came out slower.
    static const Kernels k8 { requests, prefixMin, suffixMin, quantisedPrefix, stagePrefix, boxGain, boxes4Gain, release };
    return level >= 1 && cpuHasAvx2() ? &k8 : nullptr;
}
#else
const Kernels* wideKernels (int)
{
    return nullptr;
}
#endif
} // namespace zdsp::limiter_detail
