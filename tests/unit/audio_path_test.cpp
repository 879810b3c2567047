/*
 * Sends simple signals through the whole processor and compares the output with the input, sample
 * by sample. Most tests switch Air off and read the latency after preparation, so that output
 * sample i can be set against input sample i - latency. What remains is then a plain gain, which
 * shows timing, channel linking, input gain and limiting separately. The block size test compares
 * renders with each other instead, so it needs no such alignment.
 */
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
juce::AudioBuffer<float> impulse (int channels, int length, int at, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, at, amplitude);
    return buffer;
}

// Every channel gets the same phase, so a test may scale one channel and still compare the two
// sample by sample.
juce::AudioBuffer<float> sine (int channels, int length, double rate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return buffer;
}

// Compares with exact zero, so even the faintest output ahead of the impulse counts as its
// arrival. A silent channel gives -1, which no expected position can equal.
int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (AudioPath, AnImpulseComesOutExactlyTheLatencyLaterProcessedOrBypassed)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool truePeak : { true, false })
            for (const bool bypassed : { false, true })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, TP " + (truePeak ? "on" : "off") + (bypassed ? ", bypassed" : ""));
                NVZarvelAudioProcessor processor;
                setParameter (processor, airID, 0.0f);
                setParameter (processor, truePeakID, truePeak ? 1.0f : 0.0f);
                prepareStereo (processor, rate, 256);
                const int latency = processor.getLatencySamples();

                // 0.25 is far below the ceiling, so the limiter has no reason to change it and the
                // same value must come out, processed or bypassed.
                const auto input = impulse (2, 8192, 100, 0.25f);
                const auto output = render (processor, input, 256, bypassed);

                for (int c = 0; c < 2; ++c)
                {
                    EXPECT_EQ (firstNonZero (output, c), 100 + latency);
                    EXPECT_FLOAT_EQ (output.getSample (c, 100 + latency), 0.25f);
                    // Taken over the whole output: nothing after the impulse may be larger than
                    // the impulse itself.
                    EXPECT_FLOAT_EQ (peakOf (output), 0.25f);
                }
            }
}

TEST (AudioPath, GainIsLinkedAcrossChannelsAndMonoUsesItsOwnCurve)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, 48000.0, 512);
    const int latency = processor.getLatencySamples();

    // Left stays far below the ceiling, right alone goes 12 dB over it.
    auto input = sine (2, 24000, 48000.0, 440.0, 0.1f);
    // 0.1 * 40 gives a peak of 4.0, about 12 dB over full scale, for 6000 samples or 125 ms.
    for (int i = 6000; i < 12000; ++i)
        input.setSample (1, i, 40.0f * input.getSample (1, i));

    const auto output = render (processor, input, 512);
    int reducedSamples = 0;

    for (int i = latency + 100; i < output.getNumSamples(); ++i)
    {
        const float inL = input.getSample (0, i - latency), inR = input.getSample (1, i - latency);
        // Near a zero crossing the division below would magnify rounding errors. Checking the left
        // is enough: the right has the same phase and is never the smaller of the two.
        if (std::abs (inL) < 0.01f)
            continue;

        const float gL = output.getSample (0, i) / inL, gR = output.getSample (1, i) / inR;
        EXPECT_NEAR (gL, gR, 1e-5f) << "sample " << i;
        // At 0.1 the left channel would need no reduction of its own, so any gain below 0.99 here
        // comes from the right.
        reducedSamples += gL < 0.99f ? 1 : 0;
    }
    EXPECT_GT (reducedSamples, 1000) << "the left channel must be reduced with the right";

    // The left channel never asks for less than the right, so mono on the right's signal matches it.
    NVZarvelAudioProcessor mono;
    setParameter (mono, airID, 0.0f);
    prepareStereo (mono, 48000.0, 512, 1);
    juce::AudioBuffer<float> monoInput (1, 24000);
    monoInput.copyFrom (0, 0, input, 1, 0, 24000);
    const auto monoOutput = render (mono, monoInput, 512);
    // Covers the latency at the start too, so both layouts must have the same delay. ASSERT stops
    // at the first mismatch, as one slip would repeat over thousands of samples.
    for (int i = 0; i < 24000; ++i)
        ASSERT_NEAR (monoOutput.getSample (0, i), output.getSample (1, i), 1e-6f) << "sample " << i;
    EXPECT_LE (peakOf (monoOutput), juce::Decibels::decibelsToGain (-0.1f) * 1.0001f);
}

TEST (AudioPath, OutputDoesNotDependOnTheBlockSize)
{
    const int length = 19200;
    auto input = sine (2, length, 48000.0, 997.0, 0.5f);
    // Every 100 ms the right channel is loud for 600 samples, then quiet. With the 6 dB of input
    // gain its peaks go from about 6.0 to 0.7, so the limiter keeps attacking and releasing across
    // block borders.
    for (int i = 0; i < length; ++i)
        input.setSample (1, i, input.getSample (1, i) * (i % 4800 < 600 ? 6.0f : 0.7f));

    juce::AudioBuffer<float> reference;
    for (const int block : { 4096, 512, 64, 1 })
    {
        SCOPED_TRACE (block);
        NVZarvelAudioProcessor processor;
        setParameter (processor, gainID, 6.0f);
        // Prepared for 4096 in every pass, so that the size of the rendered blocks is the only
        // difference.
        prepareStereo (processor, 48000.0, 4096);
        const auto output = render (processor, input, block);

        // The reference is still empty in the first pass, so the 4096-sample render becomes the
        // one the others are held to.
        if (reference.getNumSamples() == 0)
        {
            reference = output;
            continue;
        }

        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                worst = juce::jmax (worst, std::abs (output.getSample (c, i) - reference.getSample (c, i)));
        EXPECT_LE (worst, 1e-6f);
    }
}

TEST (AudioPath, InputGainScalesBeforeTheChain)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    setParameter (processor, gainID, 24.0f);
    prepareStereo (processor, 48000.0, 512);
    const int latency = processor.getLatencySamples();
    // 0.001 raised by 24 dB is about 0.016, still far below the ceiling, so the output shows the
    // input gain alone.
    const auto output = render (processor, impulse (2, 4096, 10, 0.001f), 512);
    EXPECT_NEAR (output.getSample (0, 10 + latency), 0.001f * juce::Decibels::decibelsToGain (24.0f), 1e-7f);
    // The expected value above relies on decibelsToGain() itself; this ties that function to a
    // known figure.
    EXPECT_NEAR (juce::Decibels::decibelsToGain (24.0f), 15.85f, 0.01f);
}

TEST (AudioPath, ABlockLongerThanPreparedIsProcessedInFull)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, 48000.0, 64);
    const int latency = processor.getLatencySamples();
    // Rendered as one block of 8192, 128 times the prepared size. The impulse at 5000 would be
    // missing if only the first 64 samples were handled.
    auto input = impulse (2, 8192, 5000, 0.5f);
    // Comes 2000 samples after the impulse, far more than the 240 samples of a 5 ms lookahead, so
    // its gain reduction cannot reach back and lower the 0.5.
    input.setSample (0, 7000, 3.0f);
    const auto output = render (processor, input, 8192);
    EXPECT_FLOAT_EQ (output.getSample (0, 5000 + latency), 0.5f);
    EXPECT_LE (peakOf (output), juce::Decibels::decibelsToGain (-0.1f) * 1.0001f);
}
