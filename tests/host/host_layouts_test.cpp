#include "HostTestSupport.h"

namespace
{
struct LayoutCase
{
    const char* description;
    juce::AudioChannelSet input, output;
    bool acceptedByVST3, acceptedByLV2;
};

// An LV2 bundle declares fixed ports (ours: two in, two out), so there only stereo/stereo can exist.
const LayoutCase layoutCases[] = {
    { "mono/mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, false },
    { "stereo/stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, true },
    { "mono/stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false, false },
    { "stereo/mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false, false },
};

using HostLayouts = host::BuiltPluginTest;
} // namespace

TEST_P (HostLayouts, AcceptOnlyMatchingMonoOrStereo)
{
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    for (const auto& layoutCase : layoutCases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (layoutCase.input);
        layout.outputBuses.add (layoutCase.output);

        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), isVST3() ? layoutCase.acceptedByVST3 : layoutCase.acceptedByLV2)
            << layoutCase.description;
    }

    // Asking must not have changed the layout in use.
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
}

// A host that applies the mono layout gets a working mono insert (VST3 only: LV2 ports are fixed).
TEST (HostLayoutsVST3, ProcessMonoOnceApplied)
{
    auto instance = host::loadBuilt ("VST3", 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (instance->setBusesLayout (mono));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1);

    const auto result = host::render (*instance, host::makeSine (1, 24000, 48000.0, 997.0, -6.0f), 48000.0, 512);
    EXPECT_TRUE (host::allFinite (result.output));
    EXPECT_GT (host::peakOf (result.output), 0.1f);
}

ZARVEL_FOR_EACH_FORMAT (HostLayouts);
