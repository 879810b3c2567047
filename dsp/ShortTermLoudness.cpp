#include "dsp/ShortTermLoudness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace zdsp
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;

    typedef double Double2 __attribute__ ((vector_size (16)));
    typedef double Double4 __attribute__ ((vector_size (32)));
    typedef float Float4 __attribute__ ((vector_size (16)));
    typedef float Float8 __attribute__ ((vector_size (32)));
    typedef int Int8 __attribute__ ((vector_size (32)));

// The vector helpers are always inlined into the loops, so how a call would pass them without AVX never
// matters.
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic ignored "-Wpsabi"
#endif

// As in the oversampler: no clones in ThreadSanitizer builds, whose runtime is not up when they resolve.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__SANITIZE_THREAD__)
    #define ZARVEL_LOUDNESS_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define ZARVEL_LOUDNESS_CLONES
#endif

    inline Double2 load (const double* v)
    {
        return Double2 { v[0], v[1] };
    }

    // Values too small to matter are dropped between blocks, so silence decays to zero rather than
    // lingering as denormals when the caller has not flushed them.
    inline void store (Double2 v, double* out)
    {
        for (int c = 0; c < 2; ++c)
            out[c] = std::fabs (v[c]) < std::numeric_limits<double>::min() ? 0.0 : v[c];
    }

    using Coefficients = ShortTermLoudness::Biquad;

    // The K-weighted energy of each frame, both channels weighted 1. Direct form I, the feedback of the
    // previous output added last: the only chain from one sample to the next is one multiply and one add
    // per filter.
    ZARVEL_LOUDNESS_CLONES void weighEnergies (const float* left, const float* right, std::size_t n, float* energies, const Coefficients& s, const Coefficients& h, double* state)
    {
        Double2 x1 = load (state), x2 = load (state + 2), y1 = load (state + 4), y2 = load (state + 6), z1 = load (state + 8), z2 = load (state + 10);
        for (std::size_t i = 0; i < n; ++i)
        {
            const Double2 x { (double) left[i], (double) right[i] };
            const Double2 y = (s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a2 * y2) - s.a1 * y1;
            const Double2 z = (h.b0 * y + h.b1 * y1 + h.b2 * y2 - h.a2 * z2) - h.a1 * z1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            z2 = z1;
            z1 = z;
            const Double2 squares = z * z;
            energies[i] = (float) (squares[0] + squares[1]);
        }
        store (x1, state);
        store (x2, state + 2);
        store (y1, state + 4);
        store (y2, state + 6);
        store (z1, state + 8);
        store (z2, state + 10);
    }

    struct Slide
    {
        double added, removed;
        std::int64_t withEnergy;
    };

    // Puts the new energies in the window where the oldest ones were and sums both.
    ZARVEL_LOUDNESS_CLONES Slide slideWindow (float* window, const float* energies, std::size_t n)
    {
        Double4 added {}, removed {};
        Int8 count {};
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            Float8 fresh, old;
            std::memcpy (&fresh, energies + i, sizeof fresh);
            std::memcpy (&old, window + i, sizeof old);
            std::memcpy (window + i, &fresh, sizeof fresh);
            Float4 parts[4];
            std::memcpy (parts, &fresh, sizeof fresh);
            std::memcpy (parts + 2, &old, sizeof old);
            added += __builtin_convertvector(parts[0], Double4) + __builtin_convertvector(parts[1], Double4);
            removed += __builtin_convertvector(parts[2], Double4) + __builtin_convertvector(parts[3], Double4);
            count += (Int8) (old != 0.0f) - (Int8) (fresh != 0.0f); // a true lane is -1
        }
        Slide out { 0.0, 0.0, 0 };
        for (int j = 0; j < 4; ++j)
        {
            out.added += added[j];
            out.removed += removed[j];
        }
        for (int j = 0; j < 8; ++j)
            out.withEnergy += count[j];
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
} // namespace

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
        const double k = std::tan (kPi * f0 / sampleRate), vh = std::pow (10.0, gainDb / 20.0), vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan (kPi * f0 / sampleRate);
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
    return -0.691 + 10.0 * std::log10 (sum / (double) window.size());
}
} // namespace zdsp
