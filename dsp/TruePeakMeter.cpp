#include "dsp/TruePeakMeter.h"
#include "dsp/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/Simd.h"

namespace zdsp
{
namespace
{
    constexpr int kPairs = TruePeakMeter::kTaps / 2;

    // The quarter and three-quarter phases mirror each other, so they are computed as their sum and their
    // difference: max (|y1|, |y3|) = (|y1 + y3| + |y1 - y3|) / 2. With the half phase, which is symmetric,
    // all three share the pairs' sums x[m + k] + x[m + 1 - k] and differences, and need 18 products a
    // point instead of 36.
    struct Taps
    {
        float half[kPairs], sum[kPairs], diff[kPairs];
    };

    const Taps& taps()
    {
        static const Taps t = []
        {
            // Tap j reads sample m - 5 + j for a point at m + f.
            auto phase = [] (double f, double* h)
            {
                double dc = 0.0;
                for (int j = 0; j < TruePeakMeter::kTaps; ++j)
                {
                    const double d = (double) (j - (kPairs - 1)) - f;
                    const double sinc = std::fabs (d) < 1e-12 ? 1.0 : math::sin (math::kPi * d) / (math::kPi * d);
                    const double window = 0.5 + 0.5 * math::cos (math::kPi * d / (double) kPairs);
                    h[j] = sinc * window;
                    dc += h[j];
                }
                for (int j = 0; j < TruePeakMeter::kTaps; ++j)
                    h[j] /= dc;
            };
            double quarter[TruePeakMeter::kTaps], half[TruePeakMeter::kTaps];
            phase (0.25, quarter);
            phase (0.5, half);

            // Pair k (1 .. 6) is x[m + k] and x[m + 1 - k], taps kPairs - 1 + k and kPairs - k.
            Taps out {};
            for (int k = 1; k <= kPairs; ++k)
            {
                const int a = kPairs - 1 + k, b = kPairs - k;
                out.half[k - 1] = (float) half[a];
                out.sum[k - 1] = (float) (quarter[a] + quarter[b]);
                out.diff[k - 1] = (float) (quarter[a] - quarter[b]);
            }
            return out;
        }();
        return t;
    }

    // The larger one wins; a NaN never does. Both sets take every maximum in this operand order (the
    // vector maximum returns its second operand when either is NaN).
    inline float larger (float a, float b) { return a > b ? a : b; }

    // The peak of the 4x grid over `count` sample intervals: interval i reads x[i .. i + 11] and starts
    // at the sample x[i + 5] itself.
    float interpolatedPeakPortable (const float* x, std::size_t count, float peak)
    {
        const Taps& t = taps();
        for (std::size_t i = 0; i < count; ++i)
        {
            float h = 0.0f, s = 0.0f, d = 0.0f;
            for (int k = 1; k <= kPairs; ++k)
            {
                const float a = x[i + (std::size_t) (kPairs - 1 + k)], b = x[i + (std::size_t) (kPairs - k)];
                const float p = a + b, q = a - b;
                h += t.half[k - 1] * p;
                s += t.sum[k - 1] * p;
                d += t.diff[k - 1] * q;
            }
            const float v = larger (0.5f * (std::fabs (s) + std::fabs (d)), std::fabs (h));
            peak = larger (larger (std::fabs (x[i + (std::size_t) (kPairs - 1)]), v), peak);
        }
        return peak;
    }

    float samplePeakPortable (const float* x, std::size_t n, float peak)
    {
        for (std::size_t i = 0; i < n; ++i)
            peak = larger (std::fabs (x[i]), peak);
        return peak;
    }

#if ZDSP_X86
    // Eight points at once; the lanes' peaks never hold a NaN, so their order does not matter.
    ZDSP_AVX2 float reduce (__m256 v, float peak)
    {
        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, v);
        for (float lane : lanes)
            peak = larger (lane, peak);
        return peak;
    }

    ZDSP_AVX2 float interpolatedPeakWide (const float* x, std::size_t count, float peak)
    {
        const Taps& t = taps();
        __m256 peak8 = _mm256_setzero_ps();
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            __m256 h = _mm256_setzero_ps(), s = h, d = h;
            for (int k = 1; k <= kPairs; ++k)
            {
                const __m256 a = _mm256_loadu_ps (x + i + (std::size_t) (kPairs - 1 + k)), b = _mm256_loadu_ps (x + i + (std::size_t) (kPairs - k));
                const __m256 p = _mm256_add_ps (a, b), q = _mm256_sub_ps (a, b);
                h = _mm256_add_ps (h, _mm256_mul_ps (_mm256_set1_ps (t.half[k - 1]), p));
                s = _mm256_add_ps (s, _mm256_mul_ps (_mm256_set1_ps (t.sum[k - 1]), p));
                d = _mm256_add_ps (d, _mm256_mul_ps (_mm256_set1_ps (t.diff[k - 1]), q));
            }
            const __m256 lr = _mm256_mul_ps (_mm256_set1_ps (0.5f), _mm256_add_ps (abs8 (s), abs8 (d)));
            const __m256 v = _mm256_max_ps (lr, abs8 (h));
            const __m256 own = abs8 (_mm256_loadu_ps (x + i + (std::size_t) (kPairs - 1)));
            peak8 = _mm256_max_ps (_mm256_max_ps (own, v), peak8);
        }
        return interpolatedPeakPortable (x + i, count - i, reduce (peak8, peak));
    }

    ZDSP_AVX2 float samplePeakWide (const float* x, std::size_t n, float peak)
    {
        __m256 peak8 = _mm256_setzero_ps();
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            peak8 = _mm256_max_ps (abs8 (_mm256_loadu_ps (x + i)), peak8);
        return samplePeakPortable (x + i, n - i, reduce (peak8, peak));
    }
#endif
} // namespace

TruePeakMeter::TruePeakMeter()
{
    taps();
    set_kernel_level (1);
}

void TruePeakMeter::set_kernel_level (int level)
{
    interpolatedPeak = interpolatedPeakPortable;
    samplePeak = samplePeakPortable;
#if ZDSP_X86
    if (level >= 1 && cpuHasAvx2())
    {
        interpolatedPeak = interpolatedPeakWide;
        samplePeak = samplePeakWide;
    }
#endif
}

void TruePeakMeter::reset() { std::fill (std::begin (history), std::end (history), 0.0f); }

float TruePeakMeter::process (const float* x, std::size_t n)
{
    if (n == 0)
        return 0.0f;

    // The first points read the history and the block's first samples, the rest the block alone.
    constexpr std::size_t kept = (std::size_t) kTaps - 1;
    const std::size_t head = std::min (n, kept);
    float joined[2 * kept + 1];
    std::copy (history, history + kept, joined);
    std::copy (x, x + head, joined + kept);
    std::fill (joined + kept + head, joined + 2 * kept + 1, 0.0f);

    float peak = interpolatedPeak (joined, head, 0.0f);
    if (n > kept)
        peak = interpolatedPeak (x, n - kept, peak);

    if (n >= kept)
        std::copy (x + n - kept, x + n, history);
    else
        std::copy (joined + n, joined + n + kept, history);

    return samplePeak (x, n, peak);
}
} // namespace zdsp
