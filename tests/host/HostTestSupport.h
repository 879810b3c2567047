#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

namespace host
{
// Set up once for the run by the test main: the host and where the build put the plug-in.
PluginHost& testHost();
PluginLocation builtPlugin (const juce::String& format);

// JUCE's VST3 wrapper publishes a parameter under the 31-bit hash of its string id (juce::String::hashCode,
// then the top bit cleared for hosts that dislike negative ids); worked out here independently of JUCE, so
// a changed id or a switch to JUCE's legacy index ids shows. An LV2 parameter is the property
// "<plug-in URI>:<id>", which JUCE's LV2 host prefixes with "des:".
inline juce::String hostParameterId (const juce::String& format, const char* id)
{
    if (format == "LV2")
        return "des:" + builtPlugin ("LV2").lv2Uri + ":" + id;

    juce::uint32 hash = 0;

    for (auto* c = id; *c != 0; ++c)
        hash = 31u * hash + (juce::uint32) (unsigned char) *c;

    return juce::String (hash & 0x7fffffffu);
}

inline juce::AudioPluginInstance::HostedParameter* findParameter (juce::AudioPluginInstance& instance,
                                                                  const juce::String& format,
                                                                  const char* id)
{
    const auto hostId = hostParameterId (format, id);

    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (parameter))
            if (hosted->getParameterID() == hostId)
                return hosted;

    return nullptr;
}

inline std::unique_ptr<juce::AudioPluginInstance> loadBuilt (const juce::String& format, double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = testHost().load (builtPlugin (format), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// Each test of a suite parameterised on this runs once per plug-in format.
class BuiltPluginTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        instance = loadBuilt (GetParam(), sampleRate, blockSize);
        ASSERT_NE (instance, nullptr);
    }

    void TearDown() override { instance.reset(); }

    bool isVST3() const { return juce::String (GetParam()) == "VST3"; }
    juce::AudioPluginInstance::HostedParameter* parameter (const char* id) { return findParameter (*instance, GetParam(), id); }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

inline std::string formatName (const ::testing::TestParamInfo<const char*>& info) { return info.param; }
} // namespace host

#define ZARVEL_FOR_EACH_FORMAT(suite) \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, ::testing::Values ("VST3", "LV2"), host::formatName)
