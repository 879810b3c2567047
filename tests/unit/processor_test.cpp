/*
 * Checks what the limiter's processor tells a host about itself: its name, programs, buses, tail,
 * latency and editor. No audio is pushed through it. Each test builds its own processors, so
 * nothing carries over from one test to the next. Values go in through the parameter and XML
 * helpers and are read back from the parameters or from the processor's working copies, which do
 * not always move at the same moment.
 */
#include "editor/PluginEditor.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (ProcessorObject, SimpleAnswers)
{
    NVZarvelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Zarvel True Peak Limiter");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // There is a single program, so index 3 is out of range and the current one must stay 0. Names
    // are likewise asked for outside the range, at 1, -1 and 99, and must come back empty.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Renamed");
    for (int index : { 0, 1, -1, 99 })
        EXPECT_EQ (processor.getProgramName (index), "");
}

TEST (ProcessorObject, BusesDefaultToStereoInAndOut)
{
    NVZarvelAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorObject, LayoutRule)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        std::vector<Set> inputs, outputs;
        bool accepted;
    };
    // Accepted layouts have the same set on both sides, and that set is mono or stereo. An empty
    // list means no bus at all, while a disabled set is a bus that exists with no channels; both
    // must be refused.
    const Case cases[] = {
        { "mono to mono", { Set::mono() }, { Set::mono() }, true },
        { "stereo to stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        { "disabled to stereo", { Set::disabled() }, { Set::stereo() }, false },
        { "no input bus, stereo out", {}, { Set::stereo() }, false },
        { "5.1 to 5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "LCR to LCR", { Set::createLCR() }, { Set::createLCR() }, false },
        { "stereo in, no output bus", { Set::stereo() }, {}, false },
        { "disabled both", { Set::disabled() }, { Set::disabled() }, false },
    };

    NVZarvelAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.addArray (c.inputs.data(), (int) c.inputs.size());
        layout.outputBuses.addArray (c.outputs.data(), (int) c.outputs.size());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (ProcessorObject, TailLengthFollowsTheLookaheadMirror)
{
    NVZarvelAudioProcessor processor;
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.005);

    setParameter (processor, lookaheadID, 20.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.005);

    // Setting the parameter leaves the tail at 5 ms; preparing is what takes the new lookahead
    // over, and 20 ms then reads as 0.02 s.
    processor.prepareToPlay (48000.0, 256);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.02);
    processor.releaseResources();
}

TEST (ProcessorObject, TwoInstancesAreIndependent)
{
    NVZarvelAudioProcessor a, b;
    setParameter (a, gainID, 12.0f);
    restoreXml (b, R"(<PARAMETERS><PARAM id="mode" value="4"/></PARAMETERS>)");

    EXPECT_FLOAT_EQ (parameterValue (a, gainID), 12.0f);
    EXPECT_FLOAT_EQ (parameterValue (b, gainID), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (a, modeID), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (b, modeID), 4.0f);
    EXPECT_EQ (b.modeIndex.load(), 4);
    EXPECT_EQ (a.modeIndex.load(), 0);
}

TEST (ProcessorObject, CreatedAndDestroyedWithoutPreparationOrThroughTheFactory)
{
    for (int i = 0; i < 3; ++i)
    {
        // The factory hands over a raw pointer that the caller owns. The cast below shows that it
        // is this plugin's own class.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        ASSERT_NE (dynamic_cast<NVZarvelAudioProcessor*> (processor.get()), nullptr);
        EXPECT_EQ (processor->getLatencySamples(), 0);
    }
}

TEST (ProcessorObject, CreatesItsOwnWindowAtTheDesignSize)
{
    NVZarvelAudioProcessor processor;
    // Declared after the processor so that it is destroyed first, because an editor keeps a
    // reference to its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<NVZarvelAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 960, 540));
    EXPECT_TRUE (processor.hasEditor());
}
