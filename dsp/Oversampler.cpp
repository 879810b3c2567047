#include "dsp/Oversampler.h"
#include "dsp/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/Simd.h"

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
        double taps[64] {};
        double sum = 0.0;
        for (int k = 1; k <= half; ++k)
        {
            const double n = 2.0 * k - 1.0;
            const double sinc = math::sin (0.5 * math::kPi * n) / (0.5 * math::kPi * n);
            const double r = n / (2.0 * half);
            taps[k - 1] = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            sum += 2.0 * taps[k - 1];
        }
        for (int k = 0; k < half; ++k)
            c[k] = (float) (taps[k] / sum); // unity gain at DC, like the even phase
    }

    // out[j] = sum over k of c[k] * (x[j + k + 1] + x[j - k]), x pointing at the sample just before
    // the half-way point of output j. Every output sums its taps in this order, however the input was
    // split and whichever set runs.
    template <int half>
    void oddPhasePortable (float* out, const float* x, const float* c, std::size_t n)
    {
        for (std::size_t j = 0; j < n; ++j)
        {
            float acc = 0.0f;
            for (std::size_t k = 0; k < (std::size_t) half; ++k)
                acc += c[k] * (x[j + k + 1] + (x - k)[j]);
            out[j] = acc;
        }
    }

#if ZDSP_X86
    // 32 outputs stay in registers across all taps: each output's sum is one chain of dependent adds, and
    // four blocks of eight keep four chains going.
    template <int half>
    ZDSP_AVX2 void oddPhaseWide (float* out, const float* x, const float* c, std::size_t n)
    {
        std::size_t j = 0;
        for (; j + 32 <= n; j += 32)
        {
            __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
            for (int k = 0; k < half; ++k)
            {
                const __m256 ck = _mm256_set1_ps (c[k]);
                const float* a = x + j + k + 1;
                const float* b = x - k + j;
                s0 = _mm256_add_ps (s0, _mm256_mul_ps (ck, _mm256_add_ps (_mm256_loadu_ps (a), _mm256_loadu_ps (b))));
                s1 = _mm256_add_ps (s1, _mm256_mul_ps (ck, _mm256_add_ps (_mm256_loadu_ps (a + 8), _mm256_loadu_ps (b + 8))));
                s2 = _mm256_add_ps (s2, _mm256_mul_ps (ck, _mm256_add_ps (_mm256_loadu_ps (a + 16), _mm256_loadu_ps (b + 16))));
                s3 = _mm256_add_ps (s3, _mm256_mul_ps (ck, _mm256_add_ps (_mm256_loadu_ps (a + 24), _mm256_loadu_ps (b + 24))));
            }
            _mm256_storeu_ps (out + j, s0);
            _mm256_storeu_ps (out + j + 8, s1);
            _mm256_storeu_ps (out + j + 16, s2);
            _mm256_storeu_ps (out + j + 24, s3);
        }
        oddPhasePortable<half> (out + j, x + j, c, n - j);
    }
#endif

    // dst[2j] = even[j], dst[2j + 1] = odd[j]
    void interleave (float* dst, const float* even, const float* odd, std::size_t n)
    {
        std::size_t j = 0;
#if ZDSP_X86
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
} // namespace

void Oversampler::set_kernel_level (int level)
{
    kernelLevel = level;
    stage1 = oddPhasePortable<kHalf1>;
    stage2 = oddPhasePortable<kHalf2>;
#if ZDSP_X86
    if (level >= 1 && cpuHasAvx2())
    {
        stage1 = oddPhaseWide<kHalf1>;
        stage2 = oddPhaseWide<kHalf2>;
    }
#endif
}

void Oversampler::init()
{
    set_kernel_level (kernelLevel);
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
    stage1 (odd1.data(), x + kHist1 - kHalf1, coeff1, n);

    float* z = in2.data();
    interleave (z + kHist2, x + kHist1 - kHalf1, odd1.data(), n);

    // Stage 2: 2x to 4x.
    const std::size_t m = 2 * n;
    stage2 (odd2.data(), z + kHist2 - kHalf2, coeff2, m);
    interleave (dst, z + kHist2 - kHalf2, odd2.data(), m);

    std::memmove (x, x + n, kHist1 * sizeof (float));
    std::memmove (z, z + m, kHist2 * sizeof (float));
}
} // namespace zdsp
