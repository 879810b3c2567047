// How parameter changes reach the audio thread, including the interleavings that used to lose them.
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
juce::AudioBuffer<float> constant (int length, float value)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, length);
    return buffer;
}

// A 1 kHz sine in both channels. The default amplitude of 2 is about +6 dBFS, enough to keep the
// limiter working at the ceilings tested here.
juce::AudioBuffer<float> loudSine (int length, double rate, float amplitude = 2.0f)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    return buffer;
}

// Replaces the buffer with its processed version. The processor keeps its state between calls, so
// a second call continues the same stream.
void processBlocks (NVZarvelAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    buffer = render (processor, buffer, blockSize);
}

// Changes a parameter from inside the processor's own preparation, through the latency notification.
struct ChangeDuringPreparation : juce::AudioProcessorListener
{
    std::function<void()> change;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The exchange empties the function before calling it, so a further latency notification
        // raised by the change itself cannot run it twice.
        if (details.latencyChanged && change)
            std::exchange (change, nullptr)();
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
};
} // namespace

TEST (HandOver, CeilingChangeReachesTheLimitersAtTheNextBlock)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);
    const int latency = processor.getLatencySamples();
    auto signal = loudSine (48000, 48000.0);
    processBlocks (processor, signal, 512);
    // The measurement starts 4800 samples, 0.1 s, after the latency, when the delay has filled and
    // the gain has settled.
    EXPECT_NEAR (toDb (peakOf (signal, latency + 4800)), -0.1f, 0.3f);

    setParameter (processor, ceilingID, -6.0f);
    // The mirror follows the parameter at once, before another block has been processed.
    EXPECT_NEAR (processor.ceilingDb.load(), -6.0f, 1e-5f);
    auto after = loudSine (48000, 48000.0);
    processBlocks (processor, after, 512);
    // The start of this render still carries audio delayed from before the change, so the whole of
    // it is held to the old ceiling. The new one is checked after the settling time, with a lower
    // bound so that too much reduction fails as well.
    EXPECT_LE (toDb (peakOf (after, 0)), -0.1f + 1e-3f);
    EXPECT_LE (toDb (peakOf (after, latency + 4800)), -6.0f + 1e-3f);
    EXPECT_GT (toDb (peakOf (after, latency + 4800)), -6.5f);
    EXPECT_EQ (processor.getLatencySamples(), latency);
}

TEST (HandOver, LookaheadChangeRestartsTheDelaysSilently)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, 44100.0, 512);
    // Fills the delays with a non-zero level, so old audio surviving the restart would show up
    // among the samples expected to be zero.
    auto warm = constant (4096, 0.5f);
    processBlocks (processor, warm, 512);

    setParameter (processor, lookaheadID, 10.0f);
    auto block = constant (2048, 0.5f);
    processBlocks (processor, block, 2048);

    const int d = ProcessorTestAccess::compensationDelay (processor);
    // 10 ms at 44.1 kHz is 441 samples, on top of the fixed true-peak delay.
    EXPECT_EQ (d, truePeakFixedDelay (44100.0) + 441);
    for (int i = 0; i < d; ++i)
        ASSERT_EQ (block.getSample (0, i), 0.0f) << i;
    // 300 samples past the restarted delay also clears the 256 samples that the reported latency
    // holds besides it, so the signal must be back by then.
    EXPECT_NE (block.getSample (0, d + 300), 0.0f);
}

TEST (HandOver, GainOnlyChangeKeepsTheLimiterAndDelayState)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, 48000.0, 512);
    auto warm = constant (8192, 0.5f);
    processBlocks (processor, warm, 512);

    setParameter (processor, gainID, 0.1f);
    auto block = constant (512, 0.5f);
    processBlocks (processor, block, 512);
    // 0.1 dB raises 0.5 to about 0.506, inside the tolerance, while a restarted delay would put
    // out zeros and miss by 0.5.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (block.getSample (0, i), 0.5f, 0.01f) << "the delayed audio must not restart at " << i;
}

TEST (HandOver, AllEightWritesOfAPresetAreAppliedOnceInTheNextBlock)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 44100.0, 512);

    struct CountLatencyChanges : juce::AudioProcessorListener
    {
        int count = 0;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { count += d.latencyChanged ? 1 : 0; }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    } counter;
    // Registered after preparation, so latency notifications from the preparation itself are not
    // counted.
    processor.addListener (&counter);

    setParameter (processor, gainID, 9.0f);
    setParameter (processor, ceilingID, -1.0f);
    setParameter (processor, lookaheadID, 10.0f);
    setParameter (processor, attackID, 80.0f);
    setParameter (processor, releaseID, 80.0f);
    setParameter (processor, modeID, 4.0f);
    setParameter (processor, truePeakID, 0.0f);
    setParameter (processor, airID, 0.0f);
    // The writes alone announce nothing; the single notification comes with the next block, though
    // both the lookahead and the true-peak switch alter the latency.
    EXPECT_EQ (counter.count, 0);

    auto block = constant (512, 0.0f);
    processBlocks (processor, block, 512);
    EXPECT_EQ (counter.count, 1);
    // With true peak off its fixed delay drops out, leaving 256 plus 10 ms, which is 441 samples
    // at 44.1 kHz.
    EXPECT_EQ (processor.getLatencySamples(), 256 + 441);
    // The counter is destroyed before the processor, which must not be left holding a pointer to
    // it.
    processor.removeListener (&counter);
}

TEST (HandOver, ChangeThatLandsDuringPreparationIsNotLost)
{
    NVZarvelAudioProcessor processor;
    ChangeDuringPreparation listener;
    listener.change = [&]
    { setParameter (processor, lookaheadID, 20.0f); };
    processor.addListener (&listener);
    prepareStereo (processor, 48000.0, 512);
    processor.removeListener (&listener);
    // The listener empties the function when it fires, so an empty one proves that the change ran
    // inside prepareStereo.
    ASSERT_EQ (listener.change, nullptr) << "the change must have been made while preparing";

    auto block = constant (512, 0.0f);
    processBlocks (processor, block, 512);
    EXPECT_FLOAT_EQ (processor.lookaheadMs.load(), 20.0f);
    // 20 ms at 48 kHz is 960 samples; the old lookahead here would mean the block never picked up
    // the change.
    EXPECT_EQ (processor.getLatencySamples(), 256 + truePeakFixedDelay (48000.0) + 960);
}

TEST (HandOver, StaleMirrorFromARacingThreadIsRefreshedByTheAudioThread)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);
    const int latency = processor.getLatencySamples();

    setParameter (processor, ceilingID, -6.0f);
    // The parameter itself still holds -6 dB and is not written again, so nothing but processing
    // can bring the mirror back.
    processor.ceilingDb = -0.1f; // what a second thread's earlier read would write last

    auto signal = loudSine (24000, 48000.0);
    processBlocks (processor, signal, 512);
    EXPECT_NEAR (processor.ceilingDb.load(), -6.0f, 1e-5f);
    EXPECT_LE (toDb (peakOf (signal, latency + 2400)), -6.0f + 1e-3f);
}

TEST (HandOver, LookaheadAppliedWithoutItsLatencyFlagStillMovesTheDelayInTheSameBlock)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, 48000.0, 512);

    // Another thread's lookahead change is in the tree, its latency flag not yet raised; a gain change
    // refreshes the mirrors and raises only the settings flag.
    ProcessorTestAccess::setSilently (processor, lookaheadID, 15.0f);
    setParameter (processor, gainID, 0.1f);

    juce::AudioBuffer<float> block (2, 4096);
    block.clear();
    // An impulse at a known place shows the real delay through the processor, and at 0.25 it stays
    // below the ceiling, so the gain alone changes its height.
    block.setSample (0, 100, 0.25f);
    processBlocks (processor, block, 4096);

    // Four times the 720 samples that 15 ms last at 48 kHz; the latency below counts the 720
    // themselves.
    EXPECT_EQ ((int) ProcessorTestAccess::limiterLookahead (processor), 2880);
    const int latency = 256 + truePeakFixedDelay (48000.0) + 720;
    EXPECT_EQ (processor.getLatencySamples(), latency);
    // The impulse must land exactly where the reported latency says. If the limiter had the new
    // lookahead while the delay kept the old one, this sample would miss it.
    EXPECT_NEAR (block.getSample (0, 100 + latency), 0.25f * juce::Decibels::decibelsToGain (0.1f), 1e-6f);
}

TEST (HandOver, TruePeakSwitchWithoutItsFlagKeepsGainAndAudioAligned)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, 48000.0, 512);

    ProcessorTestAccess::setSilently (processor, truePeakID, 0.0f);
    setParameter (processor, gainID, 0.1f); // the mirrors move; no latency flag yet
    juce::AudioBuffer<float> block (2, 4096);
    block.clear();
    block.setSample (0, 100, 0.25f);
    processBlocks (processor, block, 4096);

    const int latency = processor.getLatencySamples();
    // Without the true-peak delay, what remains is 256 plus 240 samples, and 240 is 5 ms at 48
    // kHz.
    EXPECT_EQ (latency, 256 + 240);
    EXPECT_NEAR (block.getSample (0, 100 + latency), 0.25f * juce::Decibels::decibelsToGain (0.1f), 1e-6f);
}

TEST (HandOver, AirIsHeardFromTheFirstBlockAndLatencyStaysTheSame)
{
    auto twelveKiloHertz = [] (int length)
    {
        juce::AudioBuffer<float> buffer (2, length);
        // At 12 kHz a cycle spans four samples, reading 0, 0.1, 0 and -0.1, so the sample peak is
        // the true amplitude and the two levels can be compared directly.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 12000.0 * i / 48000.0));
        return buffer;
    };

    float levels[2] {};
    int latencies[2] {};
    for (const bool air : { false, true })
    {
        NVZarvelAudioProcessor processor;
        setParameter (processor, airID, air ? 1.0f : 0.0f);
        prepareStereo (processor, 48000.0, 512);
        latencies[air] = processor.getLatencySamples();
        auto signal = twelveKiloHertz (2048);
        processBlocks (processor, signal, 2048); // one block: no time for a background rebuild
        // Skips the latency and 512 samples more, leaving out the onset of the sine.
        levels[air] = peakOf (signal, latencies[air] + 512);
    }
    EXPECT_EQ (latencies[0], latencies[1]);
    // 1.2 dB is a ratio of about 1.148 between the levels with Air on and off.
    EXPECT_NEAR (toDb (levels[1] / levels[0]), 1.2f, 0.1f);
}

TEST (HandOver, AirOnAndOffAgainBeforeTheRebuildEndsFlat)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, 0.0f);
    prepareStereo (processor, 48000.0, 64);

    setParameter (processor, airID, 1.0f);
    auto block = constant (64, 0.0f);
    processBlocks (processor, block, 64); // offers the Air band; the rebuild starts
    setParameter (processor, airID, 0.0f);

    // Processes blocks while waiting, since the switch back to flat needs the audio side to keep
    // running. It stops once the equaliser is idle with the band off, or after 400 rounds, about
    // two seconds; the checks below tell the two apart.
    for (int i = 0; i < 400 && ! (ProcessorTestAccess::airIdle (processor) && ! ProcessorTestAccess::airBand (processor).on); ++i)
    {
        processBlocks (processor, block, 64);
        juce::Thread::sleep (5);
    }
    EXPECT_FALSE (ProcessorTestAccess::airBand (processor).on);
    EXPECT_TRUE (ProcessorTestAccess::airIdle (processor));

    // Flat again: an impulse comes back unchanged.
    juce::AudioBuffer<float> impulse (2, 4096);
    impulse.clear();
    impulse.setSample (0, 10, 0.25f);
    processBlocks (processor, impulse, 64);
    EXPECT_FLOAT_EQ (impulse.getSample (0, 10 + processor.getLatencySamples()), 0.25f);
}

TEST (HandOver, ModeChangeGivesADifferentGainCurve)
{
    auto render = [] (int mode)
    {
        NVZarvelAudioProcessor processor;
        prepareStereo (processor, 48000.0, 512);
        // Set after preparation, so the mode arrives as a change in the first block.
        setParameter (processor, modeID, (float) mode);
        auto signal = loudSine (9600, 48000.0, 3.0f);
        // After 50 ms the level falls from 3.0 to 0.3, below the ceiling, so the modes can differ
        // in how they recover as well as in how they limit.
        for (int i = 2400; i < 9600; ++i)
            for (int c = 0; c < 2; ++c)
                signal.setSample (c, i, signal.getSample (c, i) * 0.1f);
        processBlocks (processor, signal, 512);
        return signal;
    };

    const auto modern = render (0), loud = render (4);
    float difference = 0.0f;
    for (int i = 0; i < 9600; ++i)
        difference = juce::jmax (difference, std::abs (modern.getSample (0, i) - loud.getSample (0, i)));
    EXPECT_GT (difference, 1e-3f);
    EXPECT_EQ (NVZarvelAudioProcessor::limiterModeFor (4), 8);
}

TEST (HandOver, LimiterModeTable)
{
    // Pairs of parameter index and limiter mode. The order is not monotonic, so an index cannot be
    // used as a mode directly; 5 and -1 lie outside the five choices and give 1, the same as index
    // 0.
    const std::pair<int, int> table[] = { { 0, 1 }, { 1, 0 }, { 2, 5 }, { 3, 4 }, { 4, 8 }, { 5, 1 }, { -1, 1 } };
    for (auto [index, mode] : table)
        EXPECT_EQ (NVZarvelAudioProcessor::limiterModeFor (index), mode) << index;
}
