#pragma once

// Independent true-peak meters for the ceiling tests: a 16x interpolation of our own, libebur128 and
// ffmpeg's EBU R128 filter. None of them shares code with the limiter's side chain.

#include <juce_audio_formats/juce_audio_formats.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testing_support
{
/** The largest magnitude of a channel's band-limited reconstruction, read at 16 points per sample by a
    Kaiser-windowed sinc of 48 taps a side (flat to well past 0.45 of the rate). */
class TruePeak16x
{
public:
    static constexpr int kPhases = 16, kHalf = 48, kTaps = 2 * kHalf;

    TruePeak16x()
    {
        const double beta = 9.0, pi = juce::MathConstants<double>::pi;
        auto bessel0 = [] (double x)
        {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 50; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        for (int p = 0; p < kPhases; ++p)
            for (int k = 0; k < kTaps; ++k)
            {
                // tap k weighs sample i - kHalf + 1 + k for the point i + p / 16
                const double t = (double) (k - kHalf + 1) - (double) p / kPhases;
                const double r = t / (kHalf + 0.5);
                const double window = std::abs (r) < 1.0 ? bessel0 (beta * std::sqrt (1.0 - r * r)) / bessel0 (beta) : 0.0;
                const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
                taps[k][p] = (float) (sinc * window);
            }
    }

    double peak (const float* x, int n) const
    {
        double best = 0.0;
        for (int i = 0; i < n; ++i)
            best = std::max (best, (double) std::abs (x[i]));
        if (n < kTaps)
            return best;

        // The quarter points first, a sample at a time across the block (vector code); only the
        // stretches whose quarter points come within 1.4 dB of the largest can hold the 16x peak: a
        // band-limited signal rises at most about 0.7 dB between points a quarter sample apart.
        const int first = kHalf - 1, count = n - kTaps + 1;
        std::vector<float> quarter ((size_t) count, 0.0f), sums ((size_t) count);
        for (int p : { 4, 8, 12 })
        {
            std::fill (sums.begin(), sums.end(), 0.0f);
            for (int k = 0; k < kTaps; ++k)
            {
                const float h = taps[k][p];
                const float* src = x + k;
                for (int i = 0; i < count; ++i)
                    sums[(size_t) i] += h * src[i];
            }
            for (int i = 0; i < count; ++i)
                quarter[(size_t) i] = std::max (quarter[(size_t) i], std::abs (sums[(size_t) i]));
        }
        for (float v : quarter)
            best = std::max (best, (double) v);

        const double worth = best * 0.85;
        for (int j = 0; j < count; ++j)
        {
            const int i = first + j;
            if (quarter[(size_t) j] < worth && std::abs (x[i]) < worth && std::abs (x[i + 1]) < worth)
                continue;

            // All phases at once, tap by tap: the phases are contiguous, so this runs as vector code.
            const float* window = x + i - kHalf + 1;
            float all[kPhases] {};
            for (int k = 0; k < kTaps; ++k)
                for (int p = 0; p < kPhases; ++p)
                    all[p] += taps[k][p] * window[k];
            for (int p = 1; p < kPhases; ++p)
                best = std::max (best, (double) std::abs (all[p]));
        }
        return best;
    }

    double peakDb (const juce::AudioBuffer<float>& audio, int start = 0) const
    {
        double best = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            best = std::max (best, peak (audio.getReadPointer (c) + start, audio.getNumSamples() - start));
        return 20.0 * std::log10 (std::max (best, 1e-30));
    }

private:
    float taps[kTaps][kPhases] {};
};

inline double ebur128TruePeakDb (const juce::AudioBuffer<float>& audio, double rate)
{
    const int channels = audio.getNumChannels();
    auto* state = ebur128_init ((unsigned) channels, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames ((size_t) audio.getNumSamples() * (size_t) channels);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < channels; ++c)
            frames[(size_t) (channels * i + c)] = audio.getSample (c, i);
    ebur128_add_frames_float (state, frames.data(), (size_t) audio.getNumSamples());
    double peak = 0.0;
    for (unsigned c = 0; c < (unsigned) channels; ++c)
    {
        double p = 0.0;
        ebur128_true_peak (state, c, &p);
        peak = std::max (peak, p);
    }
    ebur128_destroy (&state);
    return 20.0 * std::log10 (std::max (peak, 1e-30));
}

/** ffmpeg's reading from its three-decimal per-frame metadata; NaN when ffmpeg cannot run. */
inline double ffmpegTruePeakDb (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::TemporaryFile wavFile (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (wavFile.getFile().createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    juce::TemporaryFile metadata (".txt");
    juce::ChildProcess ffmpeg;
    const juce::StringArray command { "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-i", wavFile.getFile().getFullPathName(), "-af", "ebur128=peak=true:metadata=1,ametadata=print:file=" + metadata.getFile().getFullPathName(), "-f", "null", "-" };
    if (! ffmpeg.start (command) || ! ffmpeg.waitForProcessToFinish (60000) || ffmpeg.getExitCode() != 0)
        return std::nan ("");

    double peak = 0.0;
    juce::StringArray lines;
    lines.addLines (metadata.getFile().loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("lavfi.r128.true_peak="))
            peak = std::max (peak, line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue());
    return 20.0 * std::log10 (std::max (peak, 1e-30));
}
} // namespace testing_support
