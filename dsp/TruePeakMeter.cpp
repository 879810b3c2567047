#include "dsp/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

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
            const double pi = 3.14159265358979323846;
            // Tap j reads sample m - 5 + j for a point at m + f.
            auto phase = [pi] (double f, double* h)
            {
                double dc = 0.0;
                for (int j = 0; j < TruePeakMeter::kTaps; ++j)
                {
                    const double d = (double) (j - (kPairs - 1)) - f;
                    const double sinc = std::fabs (d) < 1e-12 ? 1.0 : std::sin (pi * d) / (pi * d);
                    const double window = 0.5 + 0.5 * std::cos (pi * d / (double) kPairs);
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

    typedef float Float8 __attribute__ ((vector_size (32)));
    typedef int Int8 __attribute__ ((vector_size (32)));

    // Vectors go to the helpers by reference: passed by value, an 8-float vector would take the AVX calling
    // convention, which the portable clones do not have.
    inline void load8 (Float8& v, const float* p) { std::memcpy (&v, p, sizeof v); }

    inline void abs8 (Float8& v) { v = (Float8) ((Int8) v & 0x7fffffff); }

    // The larger one wins; a NaN never does.
    inline float larger (float a, float b) { return a > b ? a : b; }

    inline float reduce (const Float8& v, float peak)
    {
        for (int j = 0; j < 8; ++j)
            peak = larger (v[j], peak);
        return peak;
    }

// As in the oversampler: no clones in ThreadSanitizer builds, whose runtime is not up when they resolve.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__SANITIZE_THREAD__)
    #define ZARVEL_METER_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define ZARVEL_METER_CLONES
#endif

    // The peak of the 4x grid over `count` sample intervals: interval i reads x[i .. i + 11] and starts
    // at the sample x[i + 5] itself.
    ZARVEL_METER_CLONES float interpolatedPeak (const float* x, std::size_t count)
    {
        const Taps& t = taps();
        Float8 peak8 {};
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            Float8 h {}, s {}, d {};
            for (int k = 1; k <= kPairs; ++k)
            {
                Float8 a, b;
                load8 (a, x + i + (std::size_t) (kPairs - 1 + k));
                load8 (b, x + i + (std::size_t) (kPairs - k));
                const Float8 p = a + b, q = a - b;
                h += t.half[k - 1] * p;
                s += t.sum[k - 1] * p;
                d += t.diff[k - 1] * q;
            }
            Float8 own;
            load8 (own, x + i + (std::size_t) (kPairs - 1));
            abs8 (h);
            abs8 (s);
            abs8 (d);
            abs8 (own);
            const Float8 hv = h, lr = 0.5f * (s + d);
            const Float8 v = lr > hv ? lr : hv;
            const Float8 w = own > v ? own : v;
            peak8 = w > peak8 ? w : peak8;
        }
        float peak = reduce (peak8, 0.0f);
        for (; i < count; ++i)
        {
            float h = 0.0f, s = 0.0f, d = 0.0f;
            for (int k = 1; k <= kPairs; ++k)
            {
                const float a = x[i + (std::size_t) (kPairs - 1 + k)], b = x[i + (std::size_t) (kPairs - k)];
                h += t.half[k - 1] * (a + b);
                s += t.sum[k - 1] * (a + b);
                d += t.diff[k - 1] * (a - b);
            }
            peak = larger (larger (larger (0.5f * (std::fabs (s) + std::fabs (d)), std::fabs (h)), std::fabs (x[i + (std::size_t) (kPairs - 1)])), peak);
        }
        return peak;
    }

    ZARVEL_METER_CLONES float samplePeak (const float* x, std::size_t n)
    {
        Float8 peak8 {};
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            Float8 v;
            load8 (v, x + i);
            abs8 (v);
            peak8 = v > peak8 ? v : peak8;
        }
        float peak = reduce (peak8, 0.0f);
        for (; i < n; ++i)
            peak = larger (std::fabs (x[i]), peak);
        return peak;
    }
} // namespace

TruePeakMeter::TruePeakMeter() { taps(); }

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

    float peak = interpolatedPeak (joined, head);
    if (n > kept)
        peak = larger (interpolatedPeak (x, n - kept), peak);

    if (n >= kept)
        std::copy (x + n - kept, x + n, history);
    else
        std::copy (joined + n, joined + n + kept, history);

    return larger (samplePeak (x, n), peak);
}
} // namespace zdsp
