#include "dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace zdsp
{
namespace
{
    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    // Odd-phase taps of a half-band interpolator: the even phase is the input itself, so only the
    // samples half-way between inputs are computed, from `half` inputs on either side.
    void designHalfBand (float* c, int half, double beta)
    {
        const double pi = 3.14159265358979323846;
        double taps[64] {};
        double sum = 0.0;
        for (int k = 1; k <= half; ++k)
        {
            const double n = 2.0 * k - 1.0;
            const double sinc = std::sin (0.5 * pi * n) / (0.5 * pi * n);
            const double r = n / (2.0 * half);
            taps[k - 1] = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            sum += 2.0 * taps[k - 1];
        }
        for (int k = 0; k < half; ++k)
            c[k] = (float) (taps[k] / sum); // unity gain at DC, like the even phase
    }

    // out[j] = sum over k of c[k] * (x[j + k + 1] + x[j - k]), x pointing at the sample just before
    // the half-way point of output j. 32 outputs stay in registers across all taps; every output
    // sums its taps in the same order, however the input was split, and without fused multiply-adds,
    // so the wider clone computes exactly what the SSE2 one does.
    typedef float Float8 __attribute__ ((vector_size (32)));

    template <int half>
    inline __attribute__ ((always_inline)) void oddPhaseKernel (float* out, const float* x, const float* c, std::size_t n)
    {
        // Each output's sum is one chain of dependent adds: four blocks of eight keep four chains going.
        std::size_t j = 0;
        for (; j + 32 <= n; j += 32)
        {
            Float8 s0 {}, s1 {}, s2 {}, s3 {};
            for (int k = 0; k < half; ++k)
            {
                const float ck = c[k];
                const float* a = x + j + k + 1;
                const float* b = x - k + j;
                Float8 a0, a1, a2, a3, b0, b1, b2, b3;
                std::memcpy (&a0, a, sizeof a0);
                std::memcpy (&a1, a + 8, sizeof a1);
                std::memcpy (&a2, a + 16, sizeof a2);
                std::memcpy (&a3, a + 24, sizeof a3);
                std::memcpy (&b0, b, sizeof b0);
                std::memcpy (&b1, b + 8, sizeof b1);
                std::memcpy (&b2, b + 16, sizeof b2);
                std::memcpy (&b3, b + 24, sizeof b3);
                s0 += ck * (a0 + b0);
                s1 += ck * (a1 + b1);
                s2 += ck * (a2 + b2);
                s3 += ck * (a3 + b3);
            }
            std::memcpy (out + j, &s0, sizeof s0);
            std::memcpy (out + j + 8, &s1, sizeof s1);
            std::memcpy (out + j + 16, &s2, sizeof s2);
            std::memcpy (out + j + 24, &s3, sizeof s3);
        }
        for (; j < n; ++j)
        {
            float acc = 0.0f;
            for (std::size_t k = 0; k < (std::size_t) half; ++k)
                acc += c[k] * (x[j + k + 1] + (x - k)[j]);
            out[j] = acc;
        }
    }

    // dst[2j] = even[j], dst[2j + 1] = odd[j]
    void interleave (float* dst, const float* even, const float* odd, std::size_t n)
    {
        std::size_t j = 0;
#if defined(__SSE2__)
        for (; j + 4 <= n; j += 4)
        {
            const __m128 e = _mm_loadu_ps (even + j), o = _mm_loadu_ps (odd + j);
            _mm_storeu_ps (dst + 2 * j, _mm_unpacklo_ps (e, o));
            _mm_storeu_ps (dst + 2 * j + 4, _mm_unpackhi_ps (e, o));
        }
#endif
        for (; j < n; ++j)
        {
            dst[2 * j] = even[j];
            dst[2 * j + 1] = odd[j];
        }
    }

// The clone's resolver runs while the program is being loaded, before ThreadSanitizer's runtime is
// up, and crashes an instrumented build; those builds take the baseline code.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__SANITIZE_THREAD__)
    #define ZARVEL_WIDE_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define ZARVEL_WIDE_CLONES
#endif

    ZARVEL_WIDE_CLONES void oddPhaseStage1 (float* out, const float* x, const float* c, std::size_t n)
    {
        oddPhaseKernel<Oversampler::kHalf1> (out, x, c, n);
    }

    ZARVEL_WIDE_CLONES void oddPhaseStage2 (float* out, const float* x, const float* c, std::size_t n)
    {
        oddPhaseKernel<Oversampler::kHalf2> (out, x, c, n);
    }
} // namespace

void Oversampler::init()
{
    designHalfBand (coeff1, kHalf1, 6.25);
    designHalfBand (coeff2, kHalf2, 6.0);
    in1.assign (kHist1 + kChunk, 0.0f);
    in2.assign (kHist2 + 2 * kChunk, 0.0f);
    odd1.assign (kChunk, 0.0f);
    odd2.assign (2 * kChunk, 0.0f);
    dirty = false;
}

void Oversampler::set_sample_rate (std::size_t baseRate)
{
    if (baseRate != sampleRate)
    {
        sampleRate = baseRate;
        dirty = true;
    }
}

void Oversampler::set_mode (int m)
{
    // 4x upsampling is the only mode; anything else means it too.
    (void) m;
    if (mode != kUpsample4x)
        dirty = true;
    mode = kUpsample4x;
}

void Oversampler::update_settings()
{
    if (dirty)
        clearHistory();
    dirty = false;
}

void Oversampler::clearHistory()
{
    std::fill (in1.begin(), in1.end(), 0.0f);
    std::fill (in2.begin(), in2.end(), 0.0f);
}

void Oversampler::upsample (float* dst, const float* src, std::size_t n)
{
    if (in1.empty())
        init();
    while (n > 0)
    {
        const std::size_t c = std::min (n, kChunk);
        processChunk (dst, src, c);
        dst += 4 * c;
        src += c;
        n -= c;
    }
}

void Oversampler::processChunk (float* dst, const float* src, std::size_t n)
{
    // Stage 1: base rate to 2x. Sample j of the chunk sits at in1[kHist1 + j].
    float* x = in1.data();
    std::copy (src, src + n, x + kHist1);
    oddPhaseStage1 (odd1.data(), x + kHist1 - kHalf1, coeff1, n);

    float* z = in2.data();
    interleave (z + kHist2, x + kHist1 - kHalf1, odd1.data(), n);

    // Stage 2: 2x to 4x.
    const std::size_t m = 2 * n;
    oddPhaseStage2 (odd2.data(), z + kHist2 - kHalf2, coeff2, m);
    interleave (dst, z + kHist2 - kHalf2, odd2.data(), m);

    std::memmove (x, x + n, kHist1 * sizeof (float));
    std::memmove (z, z + m, kHist2 * sizeof (float));
}
} // namespace zdsp
