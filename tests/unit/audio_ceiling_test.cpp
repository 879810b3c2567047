// The ceiling as independent meters read it: ffmpeg's EBU R128 filter and libebur128.
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"
#include "support/TruePeak.h"

#include <gtest/gtest.h>

#include <random>

using namespace testing_support;

namespace
{
// A bright drum-and-chord mix, band-limited to 20 kHz as mastered material is.
juce::AudioBuffer<float> brightMix (double rate, double seconds)
{
    const int n = (int) (rate * seconds);
    std::vector<double> mix[2] = { std::vector<double> ((size_t) n), std::vector<double> ((size_t) n) };
    // The fixed seed repeats the same phases and noise on each run, so a failing reading can be
    // reproduced.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    const double twoPi = juce::MathConstants<double>::twoPi;

    // Each note is a stack of harmonics falling off as 1/h and stopped below 19 kHz: 220 Hz ends
    // at h = 86, which is 18920 Hz. The right channel is tuned 0.3 % sharp and so stays under
    // 19057 Hz, below the filter's cutoff.
    for (auto [frequency, amplitude] : { std::pair { 220.0, 0.16 }, { 277.18, 0.12 }, { 329.63, 0.12 }, { 440.0, 0.1 } })
        for (int h = 1; frequency * h < 19000.0; ++h)
        {
            const double phase[2] = { uniform (random) * 3.0, uniform (random) * 3.0 };
            for (int i = 0; i < n; ++i)
            {
                mix[0][(size_t) i] += amplitude / h * std::sin (twoPi * frequency * h * i / rate + phase[0]);
                mix[1][(size_t) i] += amplitude / h * std::sin (twoPi * frequency * 1.003 * h * i / rate + phase[1]);
            }
        }

    // Half a beat at 128 beats per minute, 11250 samples at 48 kHz. The 0.2 s bursts last 9600
    // samples there, so one ends before the next starts.
    const int beat = (int) (rate * 60.0 / 128.0 / 2.0);
    for (int step = 0, start = 0; start < n; ++step, start += beat)
    {
        double previous = 0.0;
        for (int i = 0; i < (int) (0.2 * rate) && start + i < n; ++i)
        {
            const double t = i / rate, noise = uniform (random);
            double v = 0.3 * std::exp (-t * 90.0) * (noise - previous); // hats
            if (step % 4 == 0)
                v += 0.9 * std::exp (-t * 14.0) * std::sin (twoPi * (50.0 + 90.0 * std::exp (-t * 30.0)) * t);
            if (step % 4 == 2)
                v += 0.6 * std::exp (-t * 22.0) * (noise - 0.6 * previous);
            // Updated after the voices above have used it, since both noise voices subtract the
            // draw before this one to thin out the low frequencies.
            previous = noise;
            mix[0][(size_t) (start + i)] += v;
            mix[1][(size_t) (start + i)] += 0.9 * v;
        }
    }

    constexpr int taps = 255;
    const double cutoff = 19500.0 / rate;
    double kernel[taps];
    for (int k = 0; k < taps; ++k)
    {
        // The integer division gives 127, the centre of the 255 taps, so m is a whole number and
        // the comparison with zero is exact. At that tap the sinc takes its limit, 2 * cutoff,
        // instead of 0 / 0.
        const double m = k - taps / 2;
        const double sinc = m == 0 ? 2.0 * cutoff : std::sin (twoPi * cutoff * m) / (juce::MathConstants<double>::pi * m);
        kernel[k] = sinc * (0.42 - 0.5 * std::cos (twoPi * k / (taps - 1)) + 0.08 * std::cos (2.0 * twoPi * k / (taps - 1)));
    }

    juce::AudioBuffer<float> buffer (2, n);
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            double acc = 0.0;
            // The kernel is centred on sample i, so filtering adds no delay; positions beyond
            // either end count as silence.
            for (int k = 0; k < taps; ++k)
                if (const int j = i - k + taps / 2; j >= 0 && j < n)
                    acc += kernel[k] * mix[c][(size_t) j];
            buffer.setSample (c, i, (float) acc);
            peak = juce::jmax (peak, std::abs ((float) acc));
        }
    // One gain, taken from the louder channel after filtering, puts the sample peak at -1 dBFS and
    // keeps the balance between the channels.
    buffer.applyGain (juce::Decibels::decibelsToGain (-1.0f) / peak);
    return buffer;
}

// Renders the input 12 dB hotter through a fresh processor and returns it at its original length
// and position. The settings go in before preparation, so the latency read afterwards already
// belongs to them.
juce::AudioBuffer<float> limit (const juce::AudioBuffer<float>& input, double rate, float ceiling, int mode, bool truePeak)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, gainID, 12.0f);
    setParameter (processor, ceilingID, ceiling);
    setParameter (processor, modeID, (float) mode);
    setParameter (processor, truePeakID, truePeak ? 1.0f : 0.0f);
    prepareStereo (processor, rate, 512);
    const int latency = processor.getLatencySamples();

    // Silence as long as the latency follows the input, pushing its delayed tail out of the
    // processor; dropping that many samples from the front of the output then lines sample i up
    // with input sample i.
    juce::AudioBuffer<float> padded (2, input.getNumSamples() + latency);
    padded.clear();
    for (int c = 0; c < 2; ++c)
        padded.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    const auto output = render (processor, padded, 512);

    juce::AudioBuffer<float> aligned (2, input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        aligned.copyFrom (c, 0, output, c, latency, input.getNumSamples());
    return aligned;
}
} // namespace

TEST (Ceiling, TruePeakHeldAsIndependentMetersReadIt)
{
    double worstFfmpeg = -100.0, worstLibrary = -100.0;

    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto mix = brightMix (rate, 2.0);
        // The sum is the mix's true peak after the drive in dBFS, so the mix itself has to read
        // above -3 dB.
        ASSERT_GT (ebur128TruePeakDb (mix, rate) + 12.0, 9.0) << "the drive must push the mix far over the ceiling";

        for (const float ceiling : { -0.1f, -1.0f, -6.0f })
            for (int mode = 0; mode < 5; ++mode)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, ceiling " + juce::String (ceiling) + ", mode " + kModeNames[mode]);
                const auto output = limit (mix, rate, ceiling, mode, true);
                // Overshoot relative to the ceiling: a reading of -0.95 dB against -1 dB gives
                // 0.05 and passes. When ffmpeg cannot run the reading is NaN, which fails the
                // comparison below and leaves worstFfmpeg as it was.
                const double byFfmpeg = ffmpegTruePeakDb (output, rate) - ceiling;
                const double byLibrary = ebur128TruePeakDb (output, rate) - ceiling;
                EXPECT_LE (byFfmpeg, 0.1);
                EXPECT_LE (byLibrary, 0.25);
                // Silence would satisfy both upper limits; this lower one rejects it, because
                // silence reads -600 dB.
                EXPECT_GT (byLibrary, -3.0) << "the output should sit near the ceiling";
                worstFfmpeg = std::max (worstFfmpeg, byFfmpeg);
                worstLibrary = std::max (worstLibrary, byLibrary);
            }
    }

    std::cout << "largest true-peak overshoot of the ceiling: ffmpeg " << worstFfmpeg << " dB, libebur128 "
              << worstLibrary << " dB\n";
    RecordProperty ("ffmpegOvershootDb", juce::String (worstFfmpeg, 3).toStdString());
    RecordProperty ("libebur128OvershootDb", juce::String (worstLibrary, 3).toStdString());
}

TEST (Ceiling, SamplePeaksHeldWithTruePeakOff)
{
    const auto mix = brightMix (48000.0, 1.0);
    for (const float ceiling : { -0.1f, -1.0f, -6.0f })
        for (int mode = 0; mode < 5; ++mode)
        {
            const auto output = limit (mix, 48000.0, ceiling, mode, false);
            // Compares sample values, not the curve between them. The factor leaves one part in a
            // million for float rounding: at -6 dB the limit is about 0.5012.
            EXPECT_LE (peakOf (output), juce::Decibels::decibelsToGain (ceiling) * (1.0f + 1e-6f)) << ceiling << " dB, mode " << mode;
        }
}
