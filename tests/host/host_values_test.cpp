#include "HostTestSupport.h"

namespace
{
// The plug-in's own parameter tree, read back from the state the host saves: what the plug-in really runs
// with, whatever the host displays.
std::unique_ptr<juce::XmlElement> pluginTree (juce::AudioPluginInstance& instance, bool isVST3)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    juce::MemoryBlock chunk;

    if (isVST3)
    {
        // JUCE's VST3 host keeps the component's state as base64 text in its own XML.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return nullptr;

        chunk.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    }
    else
    {
        // An LV2 state in Turtle; JUCE's LV2 client stores the chunk as base64 text under ":StateString".
        const auto turtle = hostState.toString();
        const auto value = turtle.fromFirstOccurrenceOf (":StateString>", false, false)
                               .fromFirstOccurrenceOf ("\"", false, false)
                               .upToFirstOccurrenceOf ("\"", false, false);
        chunk.fromBase64Encoding (value);
    }

    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

double treeValue (const juce::XmlElement& tree, const char* id)
{
    for (auto* child : tree.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());

    return std::numeric_limits<double>::quiet_NaN();
}

class HostValues : public host::BuiltPluginTest
{
protected:
    // Parameter changes reach a plug-in with the blocks that follow them.
    void processAFewBlocks()
    {
        instance->prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;

        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }

        instance->releaseResources();
    }
};

struct SetCase
{
    const char* id;
    float normalised;
    double plainValue;
};

// Ends and inner points of every parameter, in normalised host values.
const SetCase setCases[] = {
    { "gain", 0.75f, 12.0 },
    { "ceiling", 0.0f, -24.0 },
    { "release", 0.0f, 1.0 },
    { "attack", 0.5f, 50.5 },
    { "lookahead", 1.0f, 20.0 },
    { "air", 0.0f, 0.0 },
    { "truePeak", 0.0f, 0.0 },
    { "mode", 0.75f, 3.0 },
};
} // namespace

TEST_P (HostValues, SetByTheHostReachThePlugin)
{
    for (const auto& setCase : setCases)
    {
        auto* parameter = this->parameter (setCase.id);
        ASSERT_NE (parameter, nullptr) << setCase.id;
        parameter->setValueNotifyingHost (setCase.normalised);
    }

    processAFewBlocks();
    const auto tree = pluginTree (*instance, isVST3());
    ASSERT_NE (tree, nullptr) << "no parameter tree in the plug-in's saved state";

    for (const auto& setCase : setCases)
        EXPECT_NEAR (treeValue (*tree, setCase.id), setCase.plainValue, 1.0e-4) << setCase.id;
}

// A host offers the mode by its names; each name must select that mode in the plug-in.
TEST_P (HostValues, ModeChosenByNameReachesThePlugin)
{
    const char* const modeNames[] = { "Modern", "Classic", "Warm", "Punch", "Loud" };
    auto* mode = parameter ("mode");
    ASSERT_NE (mode, nullptr);

    // JUCE 7.0.5's LV2 client writes the mode's scale points with normalised values (0, 0.25 .. 1) although
    // the property's range is 0 .. 4, so a host that picks "Loud" sends 1, which the plug-in reads as "Classic".
    if (! isVST3() && mode->getValueForText ("Loud") < 0.5f)
        GTEST_SKIP() << "the LV2 bundle's mode scale points carry normalised values (a JUCE 7.0.5 LV2 fault): "
                        "choosing a mode by name in an LV2 host selects the wrong mode; see docs/hosts.md";

    for (int index = 4; index >= 0; --index)
    {
        mode->setValueNotifyingHost (mode->getValueForText (modeNames[index]));
        EXPECT_EQ (mode->getText (mode->getValue(), 100), juce::String (modeNames[index]));

        processAFewBlocks();
        const auto tree = pluginTree (*instance, isVST3());
        ASSERT_NE (tree, nullptr);
        EXPECT_EQ (treeValue (*tree, "mode"), (double) index) << modeNames[index];
    }
}

ZARVEL_FOR_EACH_FORMAT (HostValues);
