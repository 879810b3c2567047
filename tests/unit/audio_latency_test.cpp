/*
 * Checks the latency the processor reports to the host against worked figures, and the moment at
 * which a parameter change reaches it. The reported number is half the Air impulse length plus a
 * compensation delay, which expectedDelay() derives from a table row. A new True Peak or lookahead
 * setting is taken up by preparation or by the next block that holds samples, so the tests set
 * parameters first, then prepare or call processOneBlock(), and only then read the result.
 */
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct LatencyRow
{
    double sampleRate;
    bool truePeak;
    float lookaheadMs;
    // The lookahead is counted at the rate the limiters run at, four times the host rate with True
    // Peak on, and the fraction is dropped: 2 ms at 44.1 kHz is 176400 * 0.002 = 352.8, so 352.
    int lookaheadSamples, impulseLength;
};

// Lookahead samples and impulse lengths as the design tables give them; the delay and the latency
// follow from them, the oversampler's own latency and the sample the gain smoother holds back.
const LatencyRow latencyTable[] = {
    { 44100.0, true, 5.0f, 882, 512 },
    { 44100.0, true, 2.0f, 352, 512 },
    { 44100.0, true, 20.0f, 3528, 512 },
    { 44100.0, false, 20.0f, 882, 512 },
    { 48000.0, false, 5.0f, 240, 512 },
    { 96000.0, true, 5.0f, 1920, 1024 },
    { 192000.0, true, 5.0f, 3840, 2048 },
};

int expectedDelay (const LatencyRow& row)
{
    // The integer division turns the 4x count back into host samples and drops the remainder: 882
    // / 4 gives 220, not 220.5. With True Peak off the count is in host samples already and there
    // is no fixed part.
    return row.truePeak ? truePeakFixedDelay (row.sampleRate) + row.lookaheadSamples / 4 : row.lookaheadSamples;
}

// Silence will do, as only the hand-over of changed parameters matters here. n must be above zero,
// or a waiting change stays waiting.
void processOneBlock (NVZarvelAudioProcessor& processor, int n = 64)
{
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (Latency, TableAfterPreparation)
{
    for (const auto& row : latencyTable)
    {
        SCOPED_TRACE (juce::String (row.sampleRate) + " Hz, TP " + (row.truePeak ? "on" : "off") + ", " + juce::String (row.lookaheadMs) + " ms");
        // A new processor for each row, set up before it is prepared, so no row inherits a delay
        // from the one before.
        NVZarvelAudioProcessor processor;
        setParameter (processor, truePeakID, row.truePeak ? 1.0f : 0.0f);
        setParameter (processor, lookaheadID, row.lookaheadMs);
        prepareStereo (processor, row.sampleRate, 512);

        EXPECT_EQ ((int) ProcessorTestAccess::limiterLookahead (processor), row.lookaheadSamples);
        EXPECT_EQ (ProcessorTestAccess::airLatency (processor), row.impulseLength / 2);
        EXPECT_EQ (ProcessorTestAccess::compensationDelay (processor), expectedDelay (row));
        // The 96 kHz row, for example, gives 1024 / 2 + 1920 / 4 = 992 samples plus the fixed
        // delay.
        EXPECT_EQ (processor.getLatencySamples(), row.impulseLength / 2 + expectedDelay (row));
    }
}

TEST (Latency, EachChangeOfTheTableReachesTheHostInTheNextBlockAsPreparationWouldReportIt)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // Prepared once and kept for all rows of this rate, so each row is reached by a change
        // from the previous one: at 44.1 kHz the lookahead goes 5, 2, 20 ms, then True Peak goes
        // off.
        NVZarvelAudioProcessor processor;
        prepareStereo (processor, rate, 256);

        for (const auto& row : latencyTable)
        {
            if (row.sampleRate != rate)
                continue;

            SCOPED_TRACE (juce::String (rate) + " Hz, TP " + (row.truePeak ? "on" : "off") + ", " + juce::String (row.lookaheadMs) + " ms");
            setParameter (processor, truePeakID, row.truePeak ? 1.0f : 0.0f);
            setParameter (processor, lookaheadID, row.lookaheadMs);
            processOneBlock (processor);

            NVZarvelAudioProcessor fresh;
            setParameter (fresh, truePeakID, row.truePeak ? 1.0f : 0.0f);
            setParameter (fresh, lookaheadID, row.lookaheadMs);
            prepareStereo (fresh, rate, 256);

            EXPECT_EQ (processor.getLatencySamples(), fresh.getLatencySamples());
            // Two processors could agree on a wrong number, so the table has its say as well.
            EXPECT_EQ (processor.getLatencySamples(), row.impulseLength / 2 + expectedDelay (row));
        }
    }
}

TEST (Latency, HandOverExamples)
{
    // The part of the delay that True Peak adds whatever the lookahead. The sums below add 256,
    // half the 512-sample impulse, and 220 for the initial lookahead of 5 ms.
    const int los = truePeakFixedDelay (44100.0);
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 44100.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 256 + los + 220);

    // Lookahead 5 -> 10 ms with True Peak on: 1764 samples at 176.4 kHz.
    setParameter (processor, lookaheadID, 10.0f);
    EXPECT_EQ (processor.getLatencySamples(), 256 + los + 220) << "nothing changes before the next block";
    processOneBlock (processor);
    EXPECT_EQ ((int) ProcessorTestAccess::limiterLookahead (processor), 1764);
    EXPECT_EQ (processor.getLatencySamples(), 256 + los + 441);

    // True Peak off at 5 ms: the limiters run at the host rate, D = 220.
    setParameter (processor, lookaheadID, 5.0f);
    setParameter (processor, truePeakID, 0.0f);
    processOneBlock (processor);
    EXPECT_EQ (ProcessorTestAccess::compensationDelay (processor), 220);
    // 256 + 220: the fixed delay has gone together with True Peak.
    EXPECT_EQ (processor.getLatencySamples(), 476);

    // A ceiling change leaves the latency alone.
    setParameter (processor, ceilingID, -6.0f);
    processOneBlock (processor);
    EXPECT_EQ (processor.getLatencySamples(), 476);
}

TEST (Latency, AnEmptyBlockLeavesARaisedChangeForTheNextBlock)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 512);
    const int before = processor.getLatencySamples();

    setParameter (processor, lookaheadID, 10.0f);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.getLatencySamples(), before);

    processOneBlock (processor);
    // The lookahead part doubles from 240 to 480 host samples.
    EXPECT_NE (processor.getLatencySamples(), before);
}

TEST (Latency, PreparingTwiceGivesTheSameLatencyAsOnce)
{
    NVZarvelAudioProcessor once, twice;
    prepareStereo (once, 48000.0, 512);
    prepareStereo (twice, 48000.0, 512);
    // The second preparation has to replace the delays of the first, not add to them.
    prepareStereo (twice, 48000.0, 512);
    EXPECT_EQ (once.getLatencySamples(), twice.getLatencySamples());
    EXPECT_EQ (once.getLatencySamples(), 256 + truePeakFixedDelay (48000.0) + 240);
}

TEST (Latency, ChangesAfterReleaseWaitForTheNextPreparation)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 44100.0, 512);
    processor.releaseResources();

    setParameter (processor, lookaheadID, 20.0f);
    // The parameter already says 20 ms, but the value in use stays at the initial 5 ms until the
    // processor is prepared again.
    EXPECT_FLOAT_EQ (processor.lookaheadMs.load(), 5.0f);

    prepareStereo (processor, 44100.0, 512);
    EXPECT_FLOAT_EQ (processor.lookaheadMs.load(), 20.0f);
    EXPECT_EQ (processor.getLatencySamples(), 256 + truePeakFixedDelay (44100.0) + 882);
}
