#pragma once

// Deterministic test signals shared by the DSP tests, the benchmarks and the processor tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zsig
{
constexpr double kPi = 3.14159265358979323846;

/** Small xorshift generator: the same seed gives the same signal on every machine. */
struct Rng
{
    explicit Rng (std::uint64_t seed)
        : state (seed * 0x9e3779b97f4a7c15ull + 1)
    {
    }

    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }

    double uniform() { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double bipolar() { return 2.0 * uniform() - 1.0; }

    std::uint64_t state;
};

/** Windowed-sinc low-pass, applied forward (the delay does not matter for test signals). */
inline std::vector<float> lowPass (const std::vector<float>& x, double cutoffHz, double sampleRate, int halfTaps = 48)
{
    const double fc = std::min (cutoffHz, 0.45 * sampleRate) / sampleRate;
    std::vector<double> h ((std::size_t) (2 * halfTaps + 1));
    double sum = 0.0;
    for (int i = -halfTaps; i <= halfTaps; ++i)
    {
        const double sinc = i == 0 ? 2.0 * fc : std::sin (2.0 * kPi * fc * i) / (kPi * i);
        const double w = 0.42 + 0.5 * std::cos (kPi * i / (halfTaps + 1)) + 0.08 * std::cos (2.0 * kPi * i / (halfTaps + 1));
        h[(std::size_t) (i + halfTaps)] = sinc * w;
        sum += sinc * w;
    }
    std::vector<float> y (x.size(), 0.0f);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double acc = 0.0;
        for (std::size_t k = 0; k < h.size() && k <= n; ++k)
            acc += h[k] * x[n - k];
        y[n] = (float) (acc / sum);
    }
    return y;
}

inline void scaleToPeak (std::vector<float>& x, float peak)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max (m, std::fabs (v));
    if (m > 0.0f)
        for (float& v : x)
            v *= peak / m;
}

/** A hot, bright mix: kick and snare hits, hi-hats, bright noise and steady tones, band-limited to
    20 kHz (or 0.45 of the rate), scaled so that its sample peak is `peak` (4 = about +12 dBFS). */
inline std::vector<float> hotMix (double sampleRate, std::size_t numSamples, float peak = 4.0f, std::uint64_t seed = 1)
{
    Rng rng (seed);
    std::vector<float> x (numSamples, 0.0f);
    const double beat = 0.125 * sampleRate; // sixteenth notes at 120 bpm
    double hp = 0.0, prevNoise = 0.0;
    for (std::size_t n = 0; n < numSamples; ++n)
    {
        const double t = (double) n / sampleRate;
        const double step = std::fmod ((double) n, 4.0 * beat);
        const double sub = std::fmod ((double) n, beat) / sampleRate;
        const double hit = step / sampleRate;

        double v = 0.0;
        if (step < 2.0 * beat) // kick on every half bar with a falling pitch and a click
        {
            const double f = 45.0 + 90.0 * std::exp (-hit * 30.0);
            v += 0.9 * std::sin (2.0 * kPi * f * hit) * std::exp (-hit * 9.0);
            v += 0.5 * rng.bipolar() * std::exp (-hit * 900.0);
        }
        else // snare on the off half
        {
            const double s = hit - 2.0 * beat / sampleRate;
            v += 0.6 * rng.bipolar() * std::exp (-s * 25.0) + 0.3 * std::sin (2.0 * kPi * 190.0 * s) * std::exp (-s * 20.0);
        }

        const double noise = rng.bipolar();
        hp = 0.6 * (hp + noise - prevNoise); // crude high-pass for the hats and the bright bed
        prevNoise = noise;
        v += 0.45 * hp * std::exp (-sub * 60.0) + 0.12 * hp;
        v += 0.20 * std::sin (2.0 * kPi * 220.0 * t) + 0.12 * std::sin (2.0 * kPi * 3520.0 * t + 0.3) + 0.10 * std::sin (2.0 * kPi * 7040.0 * t + 1.1) + 0.08 * std::sin (2.0 * kPi * 11025.7 * t);
        x[n] = (float) v;
    }
    x = lowPass (x, 20000.0, sampleRate);
    scaleToPeak (x, peak);
    return x;
}

/** White noise, uniform in [-1, 1). */
inline std::vector<float> noise (std::size_t n, std::uint64_t seed)
{
    Rng rng (seed);
    std::vector<float> x (n);
    for (auto& v : x)
        v = (float) rng.bipolar();
    return x;
}

inline std::vector<float> square (double sampleRate, std::size_t n, double freq, float amplitude)
{
    std::vector<float> x (n);
    const double period = sampleRate / freq;
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::fmod ((double) i, period) < 0.5 * period ? amplitude : -amplitude;
    return x;
}

/** Isolated single-sample spikes of growing height on near silence. */
inline std::vector<float> spikes (std::size_t n, std::size_t spacing, float height)
{
    std::vector<float> x (n, 0.0f);
    int k = 0;
    for (std::size_t i = spacing / 2; i < n; i += spacing, ++k)
        x[i] = (k % 2 ? -1.0f : 1.0f) * height * (float) (1 + k % 4);
    return x;
}

/** Noise with bursts 40 dB hotter than the bed. */
inline std::vector<float> noiseBursts (double sampleRate, std::size_t n, std::uint64_t seed = 7)
{
    Rng rng (seed);
    std::vector<float> x (n);
    const std::size_t burst = (std::size_t) (0.004 * sampleRate), gap = (std::size_t) (0.011 * sampleRate);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = (float) (rng.bipolar() * ((i % (burst + gap)) < burst ? 100.0 : 1.0));
    return x;
}

/** Loud material followed by silence, to watch the recovery. */
inline std::vector<float> loudThenSilent (double sampleRate, std::size_t n)
{
    std::vector<float> x = hotMix (sampleRate, n / 2, 8.0f, 3);
    x.resize (n, 0.0f);
    return x;
}

inline std::vector<float> sine (double sampleRate, std::size_t n, double freq, double amplitude, double phaseRad = 0.0)
{
    std::vector<float> x (n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * kPi * freq * (double) i / sampleRate + phaseRad));
    return x;
}

/** Hi-hats: bright noise bursts (differenced noise, rising towards the top of the band) in eighth notes
    every 62.5 ms, accented every other hit, sharply band-limited to 20 kHz or 0.45 of the rate. */
inline std::vector<float> hats (double sampleRate, std::size_t n, std::uint64_t seed = 5)
{
    Rng rng (seed);
    std::vector<float> x (n);
    const auto step = (std::size_t) (0.0625 * sampleRate);
    double previous = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = (double) (i % step) / sampleRate;
        const double noise = rng.bipolar();
        x[i] = (float) ((noise - previous) * std::exp (-t * 60.0) * ((i / step) % 2 ? 1.5 : 1.0));
        previous = noise;
    }
    x = lowPass (x, 20000.0, sampleRate, 256);
    scaleToPeak (x, 1.0f);
    return x;
}

/** A sine sweeping from 200 Hz to 20 kHz (or 0.45 of the rate) over the whole length, its level moving
    by 8 dB three times a second. */
inline std::vector<float> sweep (double sampleRate, std::size_t n)
{
    std::vector<float> x (n);
    const double f0 = 200.0, f1 = std::min (20000.0, 0.45 * sampleRate), seconds = (double) n / sampleRate;
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / sampleRate;
        phase += 2.0 * kPi * f0 * std::pow (f1 / f0, t / seconds) / sampleRate;
        x[i] = (float) (std::sin (phase) * (0.6 + 0.4 * std::sin (2.0 * kPi * 3.0 * t)));
    }
    scaleToPeak (x, 1.0f);
    return x;
}

/** A square-wave lead: notes of 0.2 s from 440 Hz to 1.3 kHz with a fast attack and a decay, every odd
    harmonic up to 20 kHz (or 0.45 of the rate) and none above. */
inline std::vector<float> squareLead (double sampleRate, std::size_t n)
{
    const double notes[] = { 440.0, 523.25, 659.25, 880.0, 1318.5, 987.8 };
    const double top = std::min (20000.0, 0.45 * sampleRate);
    const auto length = (std::size_t) (0.2 * sampleRate);
    std::vector<float> x (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double f = notes[(i / length) % 6], t = (double) (i % length) / sampleRate;
        double v = 0.0;
        for (int h = 1; h * f < top; h += 2)
            v += std::sin (2.0 * kPi * f * h * (double) i / sampleRate) / h;
        x[i] = (float) (v * std::min (1.0, t * 400.0) * std::exp (-t * 3.0));
    }
    scaleToPeak (x, 1.0f);
    return x;
}

/** A pulse band-limited to 0.45 of the rate whose continuous peak of 1.0 lies `offset` samples after
    sample 2000: a true peak of 0 dBTP between samples. */
inline std::vector<float> interSamplePulse (double offset)
{
    std::vector<float> x (4000, 0.0f);
    const double t0 = 2000.0 + offset, b = 0.9;
    for (int n = 1900; n < 2100; ++n)
    {
        const double t = n - t0;
        const double s = std::fabs (t) < 1e-12 ? 1.0 : std::sin (kPi * b * t) / (kPi * b * t);
        const double w = std::fabs (t) < 100.0 ? 0.5 + 0.5 * std::cos (kPi * t / 100.0) : 0.0;
        x[(std::size_t) n] = (float) (s * w);
    }
    return x;
}

struct TruePeakCase
{
    int number;
    std::vector<float> signal;
    double expectedDb;
};

/** The true-peak test signals of EBU Tech 3341, cases 15 to 23, at 48 kHz: sines whose peaks fall between
    samples, and (20 to 23) 0 dBTP pulses whose peak lies 1/2, 1/4, 1/8 and 3/8 of a sample after one.
    Each starts abruptly: leave the first 200 samples out of a reading. */
inline std::vector<TruePeakCase> ebuTruePeakCases()
{
    const double fs = 48000.0, deg = kPi / 180.0;
    const std::size_t n = 12000;
    return {
        { 15, sine (fs, n, fs / 4, 0.5, 0.0), -6.0 },
        { 16, sine (fs, n, fs / 4, 0.5, 45.0 * deg), -6.0 },
        { 17, sine (fs, n, fs / 6, 0.5, 60.0 * deg), -6.0 },
        { 18, sine (fs, n, fs / 8, 0.5, 67.5 * deg), -6.0 },
        { 19, sine (fs, n, fs / 4, 1.41, 45.0 * deg), 3.0 },
        { 20, interSamplePulse (0.5), 0.0 },
        { 21, interSamplePulse (0.25), 0.0 },
        { 22, interSamplePulse (0.125), 0.0 },
        { 23, interSamplePulse (0.375), 0.0 },
    };
}
} // namespace zsig
