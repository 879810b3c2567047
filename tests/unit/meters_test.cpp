/*
 * Checks the level readings the processor publishes while it renders: gain reduction, true peak,
 * RMS and short-term loudness. A test makes a signal, prepares a processor, sends the signal
 * through in blocks and then reads the published fields, either as a snapshot or block by block
 * from a callback. Settings are made before preparation, which is when the engine picks them up.
 * Expected numbers come from decibel arithmetic, from a standard loudness case, or from libebur128
 * measuring the same output.
 */
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"
#include "support/Signals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Fills one channel completely before the next, calling sample (channel, index), so the function
// should depend on its arguments and not on the order of calls.
juce::AudioBuffer<float> filled (int channels, int length, const std::function<float (int, int)>& sample)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, sample (c, i));
    return buffer;
}

// A snapshot: the published values are copied at construction and do not follow the processor
// afterwards, so build it after the rendering it should describe.
struct Meters
{
    float gr[2], tp[2], lufs, rms[2];
    explicit Meters (NVZarvelAudioProcessor& p)
        : gr { p.gainReductionLeftDb, p.gainReductionRightDb }
        , tp { p.truePeakLeftDb, p.truePeakRightDb }
        , lufs (p.shortTermLufs)
        , rms { p.rmsLeftDb, p.rmsRightDb }
    {
    }
};

// Air is on by default and would colour the level, so tests that expect exact decibels switch it
// off. This has to come before preparation, which carries the setting into the engine.
void preparedWithoutAir (NVZarvelAudioProcessor& processor, double rate, int block, int channels = 2)
{
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, rate, block, channels);
}
} // namespace

// The readings before any preparation or audio. Later tests use -96 to recognise a reading that
// was left alone.
TEST (Meters, InitialValues)
{
    NVZarvelAudioProcessor processor;
    const Meters m (processor);
    EXPECT_EQ (m.gr[0], 0.0f);
    EXPECT_EQ (m.gr[1], 0.0f);
    EXPECT_EQ (m.tp[0], -96.0f);
    EXPECT_EQ (m.tp[1], -96.0f);
    EXPECT_EQ (m.lufs, -96.0f);
    EXPECT_EQ (m.rms[0], -96.0f);
    EXPECT_EQ (m.rms[1], -96.0f);
}

// The RMS of a constant is its own magnitude, so 0.5 reads 20 * log10 (0.5) = -6.02 dB. It also
// lies below the default ceiling of -0.1 dB (about 0.989), hence a reduction of exactly 0.
TEST (Meters, ConstantHalfGivesMinusSixDbRms)
{
    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, 48000.0, 480);
    render (processor, filled (2, 48000, [] (int, int)
                               { return 0.5f; }),
            480);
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
    const auto input = filled (2, 64 * 300, [] (int, int i)
                               { return 0.001f + 0.0001f * (float) (i / 64); });
    // Integer division keeps the level constant within a block and raises it by 0.0001 from one
    // block to the next. With a steady level, a second publication of the same value would go
    // unnoticed.
    std::vector<int> changes;
    float last = processor.rmsLeftDb;
    render (processor, input, 64, false, [&] (int start)
            {
                if (processor.rmsLeftDb.load() != last)
                    changes.push_back (start / 64);
                last = processor.rmsLeftDb; });
    // The changes are 69 blocks apart: 69 * 64 = 4416 samples, just over a tenth of a second at
    // 44.1 kHz. The next would come at block 345, past the 300 rendered.
    EXPECT_EQ (changes, (std::vector<int> { 69, 138, 207, 276 }));
}

// A burst comes first so that the readings have to fall back to their floors instead of merely
// keeping their initial values. The four silent seconds outlast the 3 s short-term window, so
// nothing of the burst remains in it.
TEST (Meters, SilenceGivesTheFloors)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);
    render (processor, filled (2, 48000, [] (int, int i)
                               { return i < 4800 ? 0.5f : 0.0f; }),
            512);
    render (processor, filled (2, 4 * 48000, [] (int, int)
                               { return 0.0f; }),
            512);
    const Meters m (processor);
    EXPECT_EQ (m.rms[0], -96.0f);
    EXPECT_EQ (m.rms[1], -96.0f);
    EXPECT_EQ (m.tp[0], -96.0f);
    EXPECT_EQ (m.tp[1], -96.0f);
    EXPECT_EQ (m.gr[0], 0.0f);
    // Measured silence gives minus infinity here, unlike the -96 of a loudness that has not been
    // measured.
    EXPECT_TRUE (std::isinf (m.lufs) && m.lufs < 0.0f);
}

TEST (Meters, GainReductionFromTheSmallestGain)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);
    const auto block = filled (2, 512, [] (int, int)
                               { return 0.1f; });

    // The reading is -20 * log10 (gain), held to 100 dB at most: 0.5 gives 6.02, while 1e-9 would
    // give 180 and reads 100, as does 0. Unity comes last to show that the reading returns to 0
    // after a large reduction.
    const std::pair<float, float> cases[] = { { 0.5f, 6.0206f }, { 0.0f, 100.0f }, { 1e-9f, 100.0f }, { 1.0f, 0.0f } };
    for (auto [gain, expected] : cases)
    {
        ProcessorTestAccess::measureWithGain (processor, block, gain);
        EXPECT_NEAR (processor.gainReductionLeftDb.load(), expected, 1e-3f) << gain;
        EXPECT_EQ (processor.gainReductionRightDb.load(), processor.gainReductionLeftDb.load());
    }
}

// The sine peaks at 2.0, about +6 dB, so the limiter has to take off some 6 dB to meet the default
// ceiling of -0.1 dB. The right reduction mirrors the left even with one channel, while the right
// peak, right RMS and loudness keep their initial -96.
TEST (Meters, MonoLeavesTheRightPeakAndTheLoudnessAlone)
{
    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, 48000.0, 480, 1);
    render (processor, filled (1, 48000, [] (int, int i)
                               { return 2.0f * std::sin (0.05f * (float) i); }),
            480);
    const Meters m (processor);
    EXPECT_EQ (m.tp[1], -96.0f);
    EXPECT_EQ (m.lufs, -96.0f);
    EXPECT_EQ (m.rms[1], -96.0f);
    EXPECT_GT (m.rms[0], -10.0f);
    EXPECT_NEAR (m.tp[0], -0.1f, 0.5f);
    EXPECT_GT (m.gr[0], 5.0f);
    EXPECT_EQ (m.gr[1], m.gr[0]);
}

TEST (Meters, ReductionBetweenHostSamplesShowsOnlyWithTruePeak)
{
    // A quarter-rate sine at 45 degrees: every sample is at 0.707 of a peak that falls between samples.
    const auto input = filled (2, 24000, [] (int, int i)
                               { return 1.2f * (float) std::sin (juce::MathConstants<double>::halfPi * i + 0.25 * juce::MathConstants<double>::pi); });

    // Indexed by the switch itself: 0 without true peak, 1 with it. The samples reach 1.2 * 0.707
    // = 0.85, below the ceiling of about 0.989, so the first run needs no reduction. The peak
    // between them is 1.2, or +1.6 dB, which calls for about 1.7 dB in the second.
    float reduction[2] {};
    for (const bool truePeak : { false, true })
    {
        NVZarvelAudioProcessor processor;
        setParameter (processor, truePeakID, truePeak ? 1.0f : 0.0f);
        preparedWithoutAir (processor, 48000.0, 512);
        render (processor, input, 512);
        reduction[truePeak] = processor.gainReductionLeftDb;
    }
    EXPECT_EQ (reduction[0], 0.0f);
    EXPECT_GT (reduction[1], 1.0f);
}

// The readings of every block against the loudness library fed the same output: the limiter's own output of
// a hot, bright mix, at two block sizes.
TEST (Meters, LoudnessAndTruePeakAgreeWithTheLibraryOnTheSameOutputAtEveryBlock)
{
    const auto left = zsig::hotMix (48000.0, 4 * 48000, 4.0f, 1), right = zsig::hotMix (48000.0, 4 * 48000, 3.0f, 2);
    for (const int blockSize : { 512, 100 })
    {
        SCOPED_TRACE (testing::Message() << "block " << blockSize);
        NVZarvelAudioProcessor processor;
        prepareStereo (processor, 48000.0, blockSize);

        auto* shortTerm = ebur128_init (2, 48000, EBUR128_MODE_S);
        // One mono state per channel lets the library read the channel data directly, since a
        // single channel needs no interleaving.
        ebur128_state* peaks[2] = { ebur128_init (1, 48000, EBUR128_MODE_TRUE_PEAK), ebur128_init (1, 48000, EBUR128_MODE_TRUE_PEAK) };
        std::vector<float> frames ((size_t) (2 * blockSize));
        int loudBlocks = 0;
        for (int start = 0; start + blockSize <= (int) left.size(); start += blockSize)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            block.copyFrom (0, 0, left.data() + start, blockSize);
            block.copyFrom (1, 0, right.data() + start, blockSize);
            juce::MidiBuffer midi;
            // Processing works in place: from here on the block holds the limiter's output, which
            // is what the library must measure too.
            processor.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
            {
                ebur128_add_frames_float (peaks[c], block.getReadPointer (c), (size_t) blockSize);
                double peak = 0.0;
                // Gives the peak of the latest frames added, not of the whole run, so it matches a
                // reading made for this block alone.
                ebur128_prev_true_peak (peaks[c], 0, &peak);
                const float reading = c == 0 ? processor.truePeakLeftDb.load() : processor.truePeakRightDb.load();
                // A silent block has peak 0, whose logarithm is minus infinity; the processor
                // reports its floor of -96 there.
                if (peak > 0.0)
                {
                    ASSERT_NEAR (reading, 20.0 * std::log10 (peak), 0.1) << "block at " << start;
                }
                else
                {
                    ASSERT_EQ (reading, -96.0f) << "block at " << start;
                }
            }

            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    frames[(size_t) (2 * i + c)] = block.getSample (c, i);
            // The stereo state takes interleaved frames, left at 2 * i and right at 2 * i + 1, and
            // its count is in frames, not in single samples.
            ebur128_add_frames_float (shortTerm, frames.data(), (size_t) blockSize);
            double loudness = 0.0;
            ebur128_loudness_shortterm (shortTerm, &loudness);
            const float reading = processor.shortTermLufs.load();
            if (std::isinf (loudness))
            {
                // Compared exactly, because the difference of two infinities is not a number and
                // no tolerance could apply to it.
                ASSERT_EQ (reading, (float) loudness) << "block at " << start;
            }
            else
            {
                ASSERT_NEAR (reading, loudness, 0.05) << "block at " << start;
                loudBlocks += loudness > -20.0;
            }
        }
        // Guards against a run that agrees only on silence or faint sound: more than two of the
        // four seconds must be louder than -20 LUFS, so over 187 of 375 blocks at size 512.
        EXPECT_GT (loudBlocks, 2 * 48000 / blockSize);
        ebur128_destroy (&shortTerm);
        ebur128_destroy (&peaks[0]);
        ebur128_destroy (&peaks[1]);
    }
}

TEST (Meters, ShortTermLoudnessOfEbuTech3341CaseNine)
{
    // 1 kHz stereo sine alternating 1.34 s at -20 dBFS and 1.66 s at -30 dBFS, five times.
    const double rate = 48000.0;
    // One period lasts 3 s, the length of the short-term window, so a full window holds 1.34 s
    // loud and 1.66 s soft wherever it starts. The mean is (1.34 * 0.01 + 1.66 * 0.001) / 3 =
    // 0.00502, or -23.0 dB, and the reading stays steady.
    const int period = (int) (3.0 * rate), loud = (int) (1.34 * rate);
    const auto input = filled (2, 5 * period, [&] (int, int i)
                               {
                                   const float amplitude = (i % period) < loud ? 0.1f : 0.0316227766f;
                                   return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate); });

    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, rate, 480);
    int checked = 0;
    render (processor, input, 480, false, [&] (int start)
            {
                // Waits until the 3 s window is full, with a second to spare; before that the
                // reading still depends on where the signal began.
                if (start > 4 * rate)
                {
                    EXPECT_NEAR (processor.shortTermLufs.load(), -23.0f, 0.1f) << "at " << start / rate << " s";
                    ++checked;
                } });
    // Shows that the callback really compared something: the 11 s that are left give about 1100
    // blocks.
    EXPECT_GT (checked, 100);
}

TEST (Meters, AtARateWithoutKWeightingTheLoudnessKeepsItsValue)
{
    // Below 8 kHz the loudness filters have no meaning: that reading stays where it was, the others work.
    NVZarvelAudioProcessor processor;
    preparedWithoutAir (processor, 4000.0, 64);
    render (processor, filled (2, 4000, [] (int, int)
                               { return 0.5f; }),
            64);
    // The value from construction, where a measured silence would have given minus infinity.
    EXPECT_EQ (processor.shortTermLufs.load(), -96.0f);
    EXPECT_NEAR (processor.truePeakLeftDb.load(), -6.02f, 0.01f);
}
