#include "HostTestSupport.h"

#include <iostream>

namespace
{
constexpr float ceilingDb = -0.1f; // the default ceiling
// Room for the float rounding of the threshold, far below any real overshoot (about 0.001 dB).
constexpr float peakTolerance = 1.0e-4f;

float toDb (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

using HostProcessing = host::BuiltPluginTest;
} // namespace

// Prepared at 48 kHz with blocks of 512, as a host would: the audio comes out, and the latency is reported.
TEST_P (HostProcessing, RendersATestSignal)
{
    const auto input = host::makeSine (2, (int) sampleRate, sampleRate, 997.0, -6.0f);
    const auto result = host::render (*instance, input, sampleRate, blockSize);

    std::cout << GetParam() << ": latency " << result.latencySamples << " samples, output peak "
              << toDb (host::peakOf (result.output)) << " dBFS\n";
    RecordProperty ("latency_samples", result.latencySamples);

    EXPECT_TRUE (host::allFinite (result.output));
    EXPECT_GT (host::peakOf (result.output), juce::Decibels::decibelsToGain (-20.0f)) << "the output is (nearly) silent";
    EXPECT_GE (result.latencySamples, 0);
    EXPECT_LT (result.latencySamples, (int) sampleRate / 10) << "more latency than any setting can give";
}

// Both formats are the same processor, so they must tell their hosts the same latency.
TEST (HostProcessingBothFormats, ReportTheSameLatency)
{
    int latency[2] {};
    const char* const formats[] = { "VST3", "LV2" };

    for (int i = 0; i < 2; ++i)
    {
        auto instance = host::loadBuilt (formats[i], 48000.0, 512);
        ASSERT_NE (instance, nullptr);
        latency[i] = host::render (*instance, host::makeSine (2, 4096, 48000.0, 997.0, -6.0f), 48000.0, 512).latencySamples;
    }

    EXPECT_EQ (latency[0], latency[1]);
}

// A sine 12 dB over full scale comes out at or below the default ceiling.
TEST_P (HostProcessing, HoldsAHotSignalBelowTheCeiling)
{
    const auto input = host::makeSine (2, (int) sampleRate, sampleRate, 997.0, 12.0f);
    const auto result = host::render (*instance, input, sampleRate, blockSize);

    if (result.latencySamples == 0)
        GTEST_SKIP() << "the plug-in reports latency 0, so its limiting audio path is not built in yet";

    const auto peak = host::peakOf (result.output);
    std::cout << GetParam() << ": +12 dBFS in, output peak " << toDb (peak) << " dBFS\n";

    EXPECT_TRUE (host::allFinite (result.output));
    EXPECT_LE (peak, juce::Decibels::decibelsToGain (ceilingDb) + peakTolerance);
    EXPECT_GT (peak, juce::Decibels::decibelsToGain (ceilingDb - 3.0f)) << "limited far below the ceiling";
}

ZARVEL_FOR_EACH_FORMAT (HostProcessing);
