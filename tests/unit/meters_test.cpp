/*
 * Renders known signals through a processor and compares the level, loudness, true peak and gain
 * reduction readings it publishes with values worked out by hand or by libebur128. A test
 * typically builds its input with a sample function, prepares the processor, renders block by
 * block and then copies the readings into a snapshot. Some tests instead read the meters after
 * individual blocks, because when a reading changes matters there as much as its value. Parameters
 * that differ from their defaults are set before preparation.
 */
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"

#include <ebur128.h>
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    // Calls the function once per channel and sample, channel by channel, so a signal can depend
    // on either index. The index i runs on across the whole buffer, not per render block.
    juce::AudioBuffer<float> filled (int channels, int length, const std::function<float (int, int)>& sample)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, sample (c, i));
        return buffer;
    }

    // Copies the seven readings at construction, index 0 being left and 1 right. The copy does not
    // follow the processor afterwards, so it has to be built after the render it is meant to
    // describe.
    struct Meters
    {
        float gr[2], tp[2], lufs, rms[2];
        explicit Meters (NVZarvelAudioProcessor& p)
            : gr { p.gainReductionLeftDb, p.gainReductionRightDb }, tp { p.truePeakLeftDb, p.truePeakRightDb },
              lufs (p.shortTermLufs), rms { p.rmsLeftDb, p.rmsRightDb }
        {
        }
    };

    // The switch is set before preparation because that is when parameter changes reach the values
    // the engine works with.
    void preparedWithoutAir (NVZarvelAudioProcessor& processor, double rate, int block, int channels = 2)
    {
        setParameter (processor, airID, 0.0f);
        prepareStereo (processor, rate, block, channels);
    }
}

TEST (Meters, InitialValues)
{
    NVZarvelAudioProcessor processor;
    const Meters m (processor);
    EXPECT_EQ (m.gr[0], 0.0f);
    EXPECT_EQ (m.gr[1], 0.0f);
    // -96 dB stands for "nothing measured yet" in the peak, loudness and RMS readings, while gain
    // reduction starts at 0 dB.
    EXPECT_EQ (m.tp[0], -96.0f);
    EXPECT_EQ (m.tp[1], -96.0f);
    EXPECT_EQ (m.lufs, -96.0f);
    EXPECT_EQ (m.rms[0], -96.0f);
    EXPECT_EQ (m.rms[1], -96.0f);
}

TEST (Meters, ConstantHalfGivesMinusSixDbRms)
{
    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, 48000.0, 480);
    // 20 * log10(0.5) is -6.02 dB. The level also lies below the default ceiling of -0.1 dB, so no
    // reduction may show.
    render (processor, filled (2, 48000, [] (int, int) { return 0.5f; }), 480);
    const Meters m (processor);
    EXPECT_NEAR (m.rms[0], -6.02f, 0.01f);
    EXPECT_NEAR (m.rms[1], -6.02f, 0.01f);
    EXPECT_EQ (m.gr[0], 0.0f);
}

TEST (Meters, RmsPublishesOncePerWindowOfWholeBlocks)
{
    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, 44100.0, 64);

    // A rising level makes every window's reading differ from the one before.
    const auto input = filled (2, 64 * 300, [] (int, int i) { return 0.001f + 0.0001f * (float) (i / 64); });
    std::vector<int> changes;
    // Read after preparation and before rendering, so the starting value itself does not count as
    // a change.
    float last = processor.rmsLeftDb;
    render (processor, input, 64, false, [&] (int start)
            {
                if (processor.rmsLeftDb.load() != last)
                    changes.push_back (start / 64);
                last = processor.rmsLeftDb;
            });
    // 69 blocks are 4416 samples, the first whole number of blocks to reach 4410, a tenth of a
    // second at 44100 Hz; 68 blocks give just 4352. A fifth change would fall at 345, past the 300
    // blocks rendered.
    EXPECT_EQ (changes, (std::vector<int> { 69, 138, 207, 276 }));
}

TEST (Meters, SilenceGivesTheFloors)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);
    // A tenth of a second of signal moves the meters off their initial values first, so the floors
    // checked below are reached by falling back.
    render (processor, filled (2, 48000, [] (int, int i) { return i < 4800 ? 0.5f : 0.0f; }), 512);
    // Short-term loudness looks back over 3 s, so 4 s of silence push the signal out of its window
    // completely.
    render (processor, filled (2, 4 * 48000, [] (int, int) { return 0.0f; }), 512);
    const Meters m (processor);
    EXPECT_EQ (m.rms[0], -96.0f);
    EXPECT_EQ (m.rms[1], -96.0f);
    EXPECT_EQ (m.tp[0], -96.0f);
    EXPECT_EQ (m.tp[1], -96.0f);
    EXPECT_EQ (m.gr[0], 0.0f);
    // Unlike the RMS and peak readings, loudness is not held at -96 for silence: minus infinity is
    // passed on.
    EXPECT_TRUE (std::isinf (m.lufs) && m.lufs < 0.0f);
}

TEST (Meters, GainReductionFromTheSmallestGain)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);
    const auto block = filled (2, 512, [] (int, int) { return 0.1f; });

    // Reduction is -20 * log10(gain): 0.5 gives 6.0206 dB. A gain of 1e-9 would give 180 dB and
    // zero would be infinite, so both stop at 100 dB. Ending with 1.0 on the same processor shows
    // that a large earlier reading is not held.
    const std::pair<float, float> cases[] = { { 0.5f, 6.0206f }, { 0.0f, 100.0f }, { 1e-9f, 100.0f }, { 1.0f, 0.0f } };
    for (auto [gain, expected] : cases)
    {
        ProcessorTestAccess::measureWithGain (processor, block, gain);
        EXPECT_NEAR (processor.gainReductionLeftDb.load(), expected, 1e-3f) << gain;
        EXPECT_EQ (processor.gainReductionRightDb.load(), processor.gainReductionLeftDb.load());
    }
}

TEST (Meters, MonoLeavesTheRightPeakAndTheLoudnessAlone)
{
    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, 48000.0, 480, 1);
    // The amplitude of 2.0 is about 6 dB over full scale, so bringing it down to the -0.1 dB
    // ceiling takes roughly 6.1 dB of reduction.
    render (processor, filled (1, 48000, [] (int, int i) { return 2.0f * std::sin (0.05f * (float) i); }), 480);
    const Meters m (processor);
    EXPECT_EQ (m.tp[1], -96.0f);
    EXPECT_EQ (m.lufs, -96.0f);
    EXPECT_EQ (m.rms[1], -96.0f);
    EXPECT_GT (m.rms[0], -10.0f);
    EXPECT_NEAR (m.tp[0], -0.1f, 0.5f);
    EXPECT_GT (m.gr[0], 5.0f);
    // Gain reduction is written to both sides even with one channel, unlike the peak and RMS
    // readings.
    EXPECT_EQ (m.gr[1], m.gr[0]);
}

TEST (Meters, ReductionBetweenHostSamplesShowsOnlyWithTruePeak)
{
    // A quarter-rate sine at 45 degrees: every sample is at 0.707 of a peak that falls between samples.
    const auto input = filled (2, 24000, [] (int, int i) { return 1.2f * (float) std::sin (juce::MathConstants<double>::halfPi * i + 0.25 * juce::MathConstants<double>::pi); });

    float reduction[2] {};
    for (const bool truePeak : { false, true })
    {
        NVZarvelAudioProcessor processor;
        setParameter (processor, truePeakID, truePeak ? 1.0f : 0.0f);
        preparedWithoutAir (processor, 48000.0, 512);
        render (processor, input, 512);
        // The bool serves as index: 0 holds the result without true peak, 1 the result with it.
        reduction[truePeak] = processor.gainReductionLeftDb;
    }
    EXPECT_EQ (reduction[0], 0.0f);
    EXPECT_GT (reduction[1], 1.0f);
}

TEST (Meters, LoudnessAndTruePeakAgreeWithTheLibraryOnTheSameOutput)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);

    auto* shortTerm = ebur128_init (2, 48000, EBUR128_MODE_S);
    // One mono state per channel, since the peaks are compared channel by channel; loudness needs
    // both channels in one state.
    ebur128_state* peaks[2] = { ebur128_init (1, 48000, EBUR128_MODE_TRUE_PEAK), ebur128_init (1, 48000, EBUR128_MODE_TRUE_PEAK) };
    const auto input = filled (2, 4 * 48000, [] (int c, int i) { return 1.5f * (float) std::sin (0.031 * i * (c + 1)) * (float) std::sin (0.0001 * i); });

    std::vector<float> frames (1024);
    int sinceReading = 0, readings = 0;
    float lastReading = -96.0f;
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, 512);
        juce::MidiBuffer midi;
        // Processing happens in place, so from here on the block holds the output, which is what
        // the reference states must be fed.
        processor.processBlock (block, midi);

        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                frames[(size_t) (2 * i + c)] = block.getSample (c, i);
        ebur128_add_frames_float (shortTerm, frames.data(), 512);

        for (int c = 0; c < 2; ++c)
        {
            ebur128_add_frames_float (peaks[c], block.getReadPointer (c), 512);
            double peak = 0.0;
            // Returns the peak of the most recently added frames alone, so it must be asked after
            // each block and before the next is added.
            ebur128_prev_true_peak (peaks[c], 0, &peak);
            const float expected = peak > 0.0 ? (float) (20.0 * std::log10 (peak)) : -96.0f;
            ASSERT_FLOAT_EQ (c == 0 ? processor.truePeakLeftDb.load() : processor.truePeakRightDb.load(), expected);
        }

        // The loudness reading is refreshed once per tenth of a second of audio (4800 samples here).
        sinceReading += 512;
        if (sinceReading >= 4800)
        {
            // The counter restarts at zero and drops the excess. Ten blocks of 512 pass 4800, so
            // readings come every 5120 samples, and 192000 / 5120 gives 37 of them.
            sinceReading = 0;
            double loudness = 0.0;
            ebur128_loudness_shortterm (shortTerm, &loudness);
            lastReading = (float) loudness;
            ++readings;
        }
        ASSERT_FLOAT_EQ (processor.shortTermLufs.load(), lastReading) << "block at " << start;
    }
    EXPECT_EQ (readings, 4 * 48000 / 5120);
    ebur128_destroy (&shortTerm);
    ebur128_destroy (&peaks[0]);
    ebur128_destroy (&peaks[1]);
}

TEST (Meters, ShortTermLoudnessOfEbuTech3341CaseNine)
{
    // 1 kHz stereo sine alternating 1.34 s at -20 dBFS and 1.66 s at -30 dBFS, five times.
    const double rate = 48000.0;
    const int period = (int) (3.0 * rate), loud = (int) (1.34 * rate);
    // A 3 s window always spans one full period, wherever it starts. Mean square relative to full
    // scale is (1.34 * 0.01 + 1.66 * 0.001) / 3 = 0.00502, or -23 dB, so the reading should stay
    // constant.
    const auto input = filled (2, 5 * period, [&] (int, int i)
                               {
                                   const float amplitude = (i % period) < loud ? 0.1f : 0.0316227766f;
                                   return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate);
                               });

    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, rate, 480);
    int checked = 0;
    render (processor, input, 480, false, [&] (int start)
            {
                // The window needs 3 s to fill; waiting for 4 s leaves a margin.
                if (start > 4 * rate)
                {
                    EXPECT_NEAR (processor.shortTermLufs.load(), -23.0f, 0.1f) << "at " << start / rate << " s";
                    ++checked;
                }
            });
    // Guards against passing without a single comparison having run.
    EXPECT_GT (checked, 100);
}

TEST (Meters, PreparationCannotCreateLoudnessStatesAtAnAbsurdRate)
{
    // The loudness library refuses rates below 16 Hz; every use must check for the missing handles.
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 8.0, 64);
    // 256 samples last 32 s at 8 Hz, ample time for readings to appear if they were being
    // produced.
    render (processor, filled (2, 256, [] (int, int) { return 0.5f; }), 64);
    EXPECT_EQ (processor.truePeakLeftDb.load(), -96.0f);
    EXPECT_EQ (processor.shortTermLufs.load(), -96.0f);
}
