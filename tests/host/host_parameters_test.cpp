#include "HostTestSupport.h"

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float normalisedDefault;
    const char* textAtMinimum; // the text at normalised 0
    const char* textAtMaximum; // at normalised 1
    const char* textAtDefault;
    const char* label;
    int steps; // 0: continuous
};

// As a host sees the eight parameters, in the plug-in's order.
const ExpectedParameter expectedParameters[] = {
    { "gain", "Gain", 0.5f, "-24.0", "24.0", "0.0", "dB", 0 },
    { "ceiling", "Ceiling", 23.9f / 24.0f, "-24.0", "0.0", "-0.1", "dBTP", 0 },
    { "release", "Release", 1.0f, "1.0", "100.0", "100.0", "%", 0 },
    { "attack", "Attack", 1.0f, "1.0", "100.0", "100.0", "%", 0 },
    { "lookahead", "Lookahead", 3.0f / 18.0f, "2.0", "20.0", "5.0", "ms", 0 },
    { "air", "Air", 1.0f, "Off", "On", "On", "", 2 },
    { "truePeak", "True Peak", 1.0f, "Off", "On", "On", "", 2 },
    { "mode", "Mode", 0.0f, "Modern", "Loud", "Modern", "", 5 },
};

constexpr int numExpected = (int) std::size (expectedParameters);

using HostParameters = host::BuiltPluginTest;
} // namespace

// Each format adds a bypass of its own (the VST3 wrapper's parameter, the LV2 "enabled" port) to the eight.
TEST_P (HostParameters, AreTheEightUnderTheirIdsAndNames)
{
    const auto parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), numExpected + 1);
    ASSERT_NE (instance->getBypassParameter(), nullptr);

    for (const auto& expected : expectedParameters)
    {
        auto* hosted = parameter (expected.id);
        ASSERT_NE (hosted, nullptr) << expected.id;
        EXPECT_EQ (hosted->getName (100), juce::String (expected.name));
        EXPECT_NE (hosted, instance->getBypassParameter());
    }

    // VST3 keeps the plug-in's order. LV2 parameters are an unordered set of properties (JUCE's host sorts
    // them by URI), so there only their presence counts.
    if (isVST3())
    {
        for (int i = 0; i < numExpected; ++i)
            EXPECT_EQ (parameters[i], parameter (expectedParameters[i].id)) << "position " << i;

        EXPECT_EQ (parameters[numExpected], instance->getBypassParameter());
    }
}

TEST_P (HostParameters, HaveTheirDefaultsTextsAndSteps)
{
    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* parameter = this->parameter (expected.id);
        ASSERT_NE (parameter, nullptr);

        EXPECT_NEAR (parameter->getDefaultValue(), expected.normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), expected.normalisedDefault, 1.0e-6f);
        const std::pair<float, juce::String> texts[] = { { 0.0f, expected.textAtMinimum },
                                                         { 1.0f, expected.textAtMaximum },
                                                         { expected.normalisedDefault, expected.textAtDefault } };

        for (const auto& [value, text] : texts)
        {
            const auto shown = parameter->getText (value, 100);

            // An LV2 host has only the plain value of a continuous parameter and writes it in its own way
            // ("-24" where VST3 shows the plug-in's "-24.0"); switches and the mode show the bundle's labels.
            if (isVST3() || expected.steps != 0)
                EXPECT_EQ (shown, text) << "at " << value;
            else
                EXPECT_TRUE (shown.isNotEmpty() && shown.getFloatValue() == text.getFloatValue()) << shown << " at " << value;
        }

        // JUCE's LV2 host shows no units: the bundle's parameters carry none.
        if (isVST3())
            EXPECT_EQ (parameter->getLabel(), juce::String (expected.label));

        if (expected.steps == 0)
        {
            EXPECT_FALSE (parameter->isDiscrete());
            EXPECT_EQ (parameter->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        }
        else
        {
            EXPECT_TRUE (parameter->isDiscrete());
            EXPECT_EQ (parameter->getNumSteps(), expected.steps);
        }
    }
}

ZARVEL_FOR_EACH_FORMAT (HostParameters);
