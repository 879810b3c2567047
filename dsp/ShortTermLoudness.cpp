#include "dsp/ShortTermLoudness.h"
#include "dsp/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "dsp/Simd.h"

namespace zdsp
{
namespace
{
    using Coefficients = ShortTermLoudness::Biquad;

    // Values too small to matter are dropped between blocks, so silence decays to zero rather than
    // lingering as denormals when the caller has not flushed them.
    inline double settle (double v) { return std::fabs (v) < std::numeric_limits<double>::min() ? 0.0 : v; }

    // The K-weighted energy of each frame, both channels weighted 1. Direct form I, the feedback of the
    // previous output added last: the only chain from one sample to the next is one multiply and one add
    // per filter. State per channel c: x1, x2, y1, y2, z1, z2 at state[2 * k + c].
    void weighEnergiesPortable (const float* left, const float* right, std::size_t n, float* energies, const Coefficients& s, const Coefficients& h, double* state)
    {
        double x1[2], x2[2], y1[2], y2[2], z1[2], z2[2];
        for (int c = 0; c < 2; ++c)
        {
            x1[c] = state[c];
            x2[c] = state[2 + c];
            y1[c] = state[4 + c];
            y2[c] = state[6 + c];
            z1[c] = state[8 + c];
            z2[c] = state[10 + c];
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            const double x[2] = { (double) left[i], (double) right[i] };
            double squares[2];
            for (int c = 0; c < 2; ++c)
            {
                const double y = (s.b0 * x[c] + s.b1 * x1[c] + s.b2 * x2[c] - s.a2 * y2[c]) - s.a1 * y1[c];
                const double z = (h.b0 * y + h.b1 * y1[c] + h.b2 * y2[c] - h.a2 * z2[c]) - h.a1 * z1[c];
                x2[c] = x1[c];
                x1[c] = x[c];
                y2[c] = y1[c];
                y1[c] = y;
                z2[c] = z1[c];
                z1[c] = z;
                squares[c] = z * z;
            }
            energies[i] = (float) (squares[0] + squares[1]);
        }
        for (int c = 0; c < 2; ++c)
        {
            state[c] = settle (x1[c]);
            state[2 + c] = settle (x2[c]);
            state[4 + c] = settle (y1[c]);
            state[6 + c] = settle (y2[c]);
            state[8 + c] = settle (z1[c]);
            state[10 + c] = settle (z2[c]);
        }
    }

#if ZDSP_X86
    // The same per channel, both channels in one vector: lane c computes exactly what the loop above
    // computes for channel c.
    ZDSP_AVX2 void weighEnergiesWide (const float* left, const float* right, std::size_t n, float* energies, const Coefficients& s, const Coefficients& h, double* state)
    {
        __m128d x1 = _mm_loadu_pd (state), x2 = _mm_loadu_pd (state + 2), y1 = _mm_loadu_pd (state + 4);
        __m128d y2 = _mm_loadu_pd (state + 6), z1 = _mm_loadu_pd (state + 8), z2 = _mm_loadu_pd (state + 10);
        const __m128d sb0 = _mm_set1_pd (s.b0), sb1 = _mm_set1_pd (s.b1), sb2 = _mm_set1_pd (s.b2), sa1 = _mm_set1_pd (s.a1), sa2 = _mm_set1_pd (s.a2);
        const __m128d hb0 = _mm_set1_pd (h.b0), hb1 = _mm_set1_pd (h.b1), hb2 = _mm_set1_pd (h.b2), ha1 = _mm_set1_pd (h.a1), ha2 = _mm_set1_pd (h.a2);
        for (std::size_t i = 0; i < n; ++i)
        {
            const __m128d x = _mm_set_pd ((double) right[i], (double) left[i]);
            const __m128d y = _mm_sub_pd (_mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (sb0, x), _mm_mul_pd (sb1, x1)), _mm_mul_pd (sb2, x2)), _mm_mul_pd (sa2, y2)), _mm_mul_pd (sa1, y1));
            const __m128d z = _mm_sub_pd (_mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (hb0, y), _mm_mul_pd (hb1, y1)), _mm_mul_pd (hb2, y2)), _mm_mul_pd (ha2, z2)), _mm_mul_pd (ha1, z1));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            z2 = z1;
            z1 = z;
            const __m128d squares = _mm_mul_pd (z, z);
            energies[i] = (float) (_mm_cvtsd_f64 (squares) + _mm_cvtsd_f64 (_mm_unpackhi_pd (squares, squares)));
        }
        const __m128d last[6] = { x1, x2, y1, y2, z1, z2 };
        for (int k = 0; k < 6; ++k)
        {
            _mm_storeu_pd (state + 2 * k, last[k]);
            for (int c = 0; c < 2; ++c)
                state[2 * k + c] = settle (state[2 * k + c]);
        }
    }
#endif

    using Slide = ShortTermLoudness::Slide;

    // Puts the new energies in the window where the oldest ones were and sums both: in four partial sums
    // of eight frames at a time (lane j takes frames j and j + 4), then frame by frame.
    Slide slideWindowPortable (float* window, const float* energies, std::size_t n)
    {
        double added[4] {}, removed[4] {};
        Slide out { 0.0, 0.0, 0 };
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            for (std::size_t j = 0; j < 4; ++j)
            {
                added[j] += (double) energies[i + j] + (double) energies[i + j + 4];
                removed[j] += (double) window[i + j] + (double) window[i + j + 4];
            }
        for (int j = 0; j < 4; ++j)
        {
            out.added += added[j];
            out.removed += removed[j];
        }
        for (std::size_t k = 0; k < n; ++k)
        {
            const float fresh = energies[k], old = window[k];
            window[k] = fresh;
            if (k >= i)
            {
                out.added += (double) fresh;
                out.removed += (double) old;
            }
            out.withEnergy += (fresh != 0.0f) - (old != 0.0f);
        }
        return out;
    }

#if ZDSP_X86
    ZDSP_AVX2 Slide slideWindowWide (float* window, const float* energies, std::size_t n)
    {
        __m256d added = _mm256_setzero_pd(), removed = added;
        __m256i count = _mm256_setzero_si256();
        const __m256 zero = _mm256_setzero_ps();
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            const __m256 fresh = _mm256_loadu_ps (energies + i), old = _mm256_loadu_ps (window + i);
            _mm256_storeu_ps (window + i, fresh);
            added = _mm256_add_pd (added, _mm256_add_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (fresh)), _mm256_cvtps_pd (_mm256_extractf128_ps (fresh, 1))));
            removed = _mm256_add_pd (removed, _mm256_add_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (old)), _mm256_cvtps_pd (_mm256_extractf128_ps (old, 1))));
            // a true comparison is -1 in every bit
            const __m256i gone = _mm256_castps_si256 (_mm256_cmp_ps (old, zero, _CMP_NEQ_UQ)), come = _mm256_castps_si256 (_mm256_cmp_ps (fresh, zero, _CMP_NEQ_UQ));
            count = _mm256_add_epi32 (count, _mm256_sub_epi32 (gone, come));
        }
        alignas (32) double a[4], r[4];
        alignas (32) std::int32_t c[8];
        _mm256_store_pd (a, added);
        _mm256_store_pd (r, removed);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (c), count);
        Slide out { 0.0, 0.0, 0 };
        for (int j = 0; j < 4; ++j)
        {
            out.added += a[j];
            out.removed += r[j];
        }
        for (std::int32_t lane : c)
            out.withEnergy += lane;
        for (; i < n; ++i)
        {
            const float fresh = energies[i], old = window[i];
            window[i] = fresh;
            out.added += (double) fresh;
            out.removed += (double) old;
            out.withEnergy += (fresh != 0.0f) - (old != 0.0f);
        }
        return out;
    }
#endif
} // namespace

ShortTermLoudness::ShortTermLoudness() { set_kernel_level (1); }

void ShortTermLoudness::set_kernel_level (int level)
{
    weighEnergies = weighEnergiesPortable;
    slideWindow = slideWindowPortable;
#if ZDSP_X86
    if (level >= 1 && cpuHasAvx2())
    {
        weighEnergies = weighEnergiesWide;
        slideWindow = slideWindowWide;
    }
#endif
}

bool ShortTermLoudness::prepare (double sampleRate)
{
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
    {
        window.clear();
        return false;
    }

    // The pre-filter's high shelf and the RLB high-pass, each through the bilinear transform with the
    // prototype's frequency pre-warped; at 48 kHz they give the coefficients of the recommendation's table.
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = math::tan (math::kPi * f0 / sampleRate), vh = math::pow (10.0, gainDb / 20.0), vb = math::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = math::tan (math::kPi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        highPass = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    window.assign ((std::size_t) std::llround (3.0 * sampleRate), 0.0f);
    reset();
    return true;
}

void ShortTermLoudness::reset()
{
    std::fill (std::begin (filterState), std::end (filterState), 0.0);
    std::fill (window.begin(), window.end(), 0.0f);
    position = 0;
    sum = refill = 0.0;
    framesWithEnergy = 0;
}

void ShortTermLoudness::process (const float* left, const float* right, std::size_t n)
{
    if (window.empty())
        return;

    float energies[256];

    while (n > 0)
    {
        const std::size_t count = std::min ({ n, window.size() - position, sizeof energies / sizeof energies[0] });
        weighEnergies (left, right, count, energies, shelf, highPass, filterState);
        const Slide slide = slideWindow (window.data() + position, energies, count);

        sum += slide.added - slide.removed;
        refill += slide.added;
        framesWithEnergy += slide.withEnergy;
        position += count;
        left += count;
        right += count;
        n -= count;

        // The window has been filled once more since the last time: what it holds was just added up.
        if (position == window.size())
        {
            position = 0;
            sum = refill;
            refill = 0.0;
        }
    }
}

double ShortTermLoudness::loudness() const
{
    if (window.empty() || framesWithEnergy == 0 || ! (sum > 0.0))
        return -std::numeric_limits<double>::infinity();
    return -0.691 + 10.0 * math::log10 (sum / (double) window.size());
}
} // namespace zdsp
