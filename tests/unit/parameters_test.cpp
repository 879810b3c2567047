/*
 * Pins down the parameter set as hosts and saved sessions see it: identifiers, names, order,
 * ranges, defaults and the saved tree. It then feeds hand-written XML into a processor and checks
 * both the parameter's value and the tree that would be saved next. The last tests follow values
 * into the engine's atomic mirrors, which stay behind the parameters until updateParameters or a
 * preparation brings them up to date.
 */
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The id is held by reference, so a row must name a string that outlives the table; a temporary
// would not do.
struct ExpectedParameter
{
    const juce::String& id;
    const char* name;
    float minimum, maximum, step, defaultValue;
    const char* label;
};

// The rows stand in layout order, because the test below matches row i with the processor's
// parameter i.
const ExpectedParameter expectedFloats[] = {
    { gainID, "Gain", -24.0f, 24.0f, 0.1f, 0.0f, "dB" },
    { ceilingID, "Ceiling", -24.0f, 0.0f, 0.1f, -0.1f, "dBTP" },
    { releaseID, "Release", 1.0f, 100.0f, 0.1f, 100.0f, "%" },
    { attackID, "Attack", 1.0f, 100.0f, 0.1f, 100.0f, "%" },
    { lookaheadID, "Lookahead", 2.0f, 20.0f, 0.1f, 5.0f, "ms" },
};
} // namespace

// The expected texts are written out instead of taken from the constants, so that a changed
// constant fails here. Saved trees find their parameters by these identifiers, so a renamed one
// would no longer pick up its stored value.
TEST (ParameterSet, IdentifierAndNameGlobalsAndModeNames)
{
    const std::pair<juce::String, juce::String> pairs[] = {
        { gainID, gainName },
        { ceilingID, ceilingName },
        { releaseID, releaseName },
        { attackID, attackName },
        { lookaheadID, lookaheadName },
        { airID, airName },
        { truePeakID, truePeakName },
        { modeID, modeName },
    };
    const char* expected[][2] = { { "gain", "Gain" }, { "ceiling", "Ceiling" }, { "release", "Release" }, { "attack", "Attack" }, { "lookahead", "Lookahead" }, { "air", "Air" }, { "truePeak", "True Peak" }, { "mode", "Mode" } };

    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (pairs[i].first, expected[i][0]);
        EXPECT_EQ (pairs[i].second, expected[i][1]);
    }

    const char* modes[] = { "Modern", "Classic", "Warm", "Punch", "Loud" };
    // These are C strings, so the comparison must be of contents; EXPECT_EQ would compare
    // addresses. The order matters as well, because a mode is stored as its index: 3 means Punch.
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ (kModeNames[i], modes[i]);
}

TEST (ParameterSet, HostSeesEightParametersInLayoutOrderWithRangesAndDefaults)
{
    NVZarvelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Stops the test here on a wrong count, since everything below relies on fixed positions: 0 to
    // 4 are the sliding values, 5 and 6 the switches, 7 the mode.
    ASSERT_EQ (parameters.size(), 8);

    const char* order[] = { "gain", "ceiling", "release", "attack", "lookahead", "air", "truePeak", "mode" };
    for (int i = 0; i < 8; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), order[i]);
        EXPECT_EQ (withId->getVersionHint(), 1);
    }

    for (size_t i = 0; i < std::size (expectedFloats); ++i)
    {
        const auto& e = expectedFloats[i];
        SCOPED_TRACE (e.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->range.start, e.minimum);
        EXPECT_EQ (p->range.end, e.maximum);
        EXPECT_EQ (p->range.interval, e.step);
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_FALSE (p->range.symmetricSkew);
        // the stored default sits on the step grid counted from the minimum: -0.100000381 for the ceiling
        EXPECT_NEAR (p->get(), e.defaultValue, 1e-6f);
        // The default is held on the 0 to 1 scale, about 0.9958 for a ceiling of -0.1 in -24 to 0,
        // and has to be converted back. The cast to the base class is needed because
        // AudioParameterFloat makes getDefaultValue private.
        EXPECT_NEAR (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), e.defaultValue, 1e-6f);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }

    // Air and true peak, both on by default.
    for (int i : { 5, 6 })
    {
        auto* p = dynamic_cast<juce::AudioParameterBool*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (p->get());
        EXPECT_EQ (p->getLabel(), "");
    }
    EXPECT_EQ (parameters[5]->getName (100), "Air");
    EXPECT_EQ (parameters[6]->getName (100), "True Peak");

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (parameters[7]);
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getName (100), "Mode");
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Modern", "Classic", "Warm", "Punch", "Loud" }));
    EXPECT_EQ (mode->getIndex(), 0);
    EXPECT_EQ (mode->getCurrentValueAsText(), "Modern");
}

// The tree lists its children by identifier in ascending order, not in the layout order the host
// sees. Values are stored in plain units: attack as 100 rather than 1, a switch as 1, the mode as
// its index.
TEST (ParameterSet, FreshTreeHasSortedChildrenWithDefaultValues)
{
    NVZarvelAudioProcessor processor;
    const auto& state = processor.apvts.state;
    EXPECT_EQ (state.getType().toString(), "PARAMETERS");
    EXPECT_EQ (state.getNumProperties(), 0);

    const char* ids[] = { "air", "attack", "ceiling", "gain", "lookahead", "mode", "release", "truePeak" };
    const float values[] = { 1.0f, 100.0f, -0.1f, 0.0f, 5.0f, 0.0f, 100.0f, 1.0f };
    ASSERT_EQ (state.getNumChildren(), 8);

    for (int i = 0; i < 8; ++i)
    {
        const auto child = state.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getProperty ("id").toString(), ids[i]);
        EXPECT_NEAR ((float) child.getProperty ("value"), values[i], 1e-6f) << ids[i];
    }
}

// Stored text is limited to the range and then moved to the nearest step counted from the minimum.
// For gain, 3.14 lies 271.4 steps above -24 and becomes step 271, which is 3.1; for lookahead,
// 7.26 lies 52.6 steps above 2 and becomes step 53, which is 7.3. A mode rounds to a whole index
// and stops at the last, 4; a switch falls to the nearer of 0 and 1.
TEST (ParameterSet, RestoredValuesAreLimitedAndStepped)
{
    struct Case
    {
        const juce::String& id;
        const char* stored;
        float expected;
    };
    const Case cases[] = {
        { gainID, "30", 24.0f },
        { gainID, "-99", -24.0f },
        { gainID, "3.14", 3.1f },
        { releaseID, "0.5", 1.0f },
        { lookaheadID, "7.26", 7.3f },
        { modeID, "2.6", 3.0f },
        { modeID, "9", 4.0f },
        { truePeakID, "0.7", 1.0f },
        { airID, "0.2", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " = " + c.stored);
        // A new processor for each case, because a restore leaves parameters that the XML does not
        // mention at their current values.
        NVZarvelAudioProcessor processor;
        restoreXml (processor, "<PARAMETERS><PARAM id=\"" + c.id + "\" value=\"" + c.stored + "\"/></PARAMETERS>");
        EXPECT_NEAR (parameterValue (processor, c.id), c.expected, 1e-5f);
    }
}

// The wrongly cased child comes first, so a search that ignored case would find 12 before 3. The
// unmatched child is kept in the tree with its value and not dropped.
TEST (ParameterSet, IdentifiersAreCaseSensitive)
{
    NVZarvelAudioProcessor processor;
    restoreXml (processor, R"(<PARAMETERS><PARAM id="Gain" value="12"/><PARAM id="gain" value="3"/></PARAMETERS>)");
    EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 3.0f);

    const auto upper = processor.apvts.state.getChildWithProperty ("id", "Gain");
    ASSERT_TRUE (upper.isValid());
    EXPECT_EQ ((float) upper.getProperty ("value"), 12.0f);
}

TEST (ParameterSet, MissingChildKeepsCurrentValueAcrossSaveAndRestore)
{
    NVZarvelAudioProcessor processor;
    // Differs from the default of -0.1, so that a kept value can be told from a reset one.
    setParameter (processor, ceilingID, -3.0f);

    // A tree without a "ceiling" child: the parameter keeps -3 and its appended child holds it.
    restoreXml (processor, R"(<PARAMETERS><PARAM id="gain" value="2"/></PARAMETERS>)");
    EXPECT_FLOAT_EQ (parameterValue (processor, ceilingID), -3.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 2.0f);
    EXPECT_FLOAT_EQ ((float) treeValue (processor, ceilingID), -3.0f);

    // The ceiling child is appended behind the restored one, the rest in ascending order.
    const auto& state = processor.apvts.state;
    ASSERT_EQ (state.getNumChildren(), 8);
    EXPECT_EQ (state.getChild (0).getProperty ("id").toString(), "gain");
    // Gain holds index 0 because it was restored; the appended children follow as air, attack and
    // ceiling, which puts ceiling at 3.
    EXPECT_EQ (state.getChild (3).getProperty ("id").toString(), "ceiling");

    // Save again, restore into a fresh instance: nothing is lost.
    const auto saved = saveState (processor);
    // Starts with the ceiling at its default, so the -3 found below can only have come from the
    // saved state.
    NVZarvelAudioProcessor restored;
    restoreState (restored, saved);
    EXPECT_FLOAT_EQ (parameterValue (restored, ceilingID), -3.0f);
    EXPECT_FLOAT_EQ (parameterValue (restored, gainID), 2.0f);
}

// A child that is present but unusable resets its parameter, whereas an absent child leaves it
// alone. The text has to be a number as a whole: "12dB" is not read as 12, and 1e999 overflows to
// infinity and is refused as well.
TEST (ParameterSet, ValueThatIsNotAFiniteNumberGivesTheDefault)
{
    const char* hostile[] = { "nan", "NaN", "inf", "-inf", "1e999", "abc", "", "12dB", " " };

    for (auto* text : hostile)
    {
        SCOPED_TRACE (text);
        NVZarvelAudioProcessor processor;
        // Both start away from their defaults, so that falling back to 0 and 100 is visible. The
        // release child below has no value attribute at all, which counts as unusable too.
        setParameter (processor, gainID, 6.0f);
        setParameter (processor, releaseID, 40.0f);
        restoreXml (processor,
                    juce::String ("<PARAMETERS><PARAM id=\"gain\" value=\"") + text + "\"/><PARAM id=\"release\"/></PARAMETERS>");

        EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 0.0f);
        EXPECT_FLOAT_EQ (parameterValue (processor, releaseID), 100.0f);
        EXPECT_TRUE (std::isfinite ((float) treeValue (processor, gainID)));
        // The tree must hold the replacement as well; otherwise the bad text would be written out
        // again with the next save.
        EXPECT_FLOAT_EQ ((float) treeValue (processor, gainID), 0.0f);
        EXPECT_FLOAT_EQ (processor.gainDb.load(), 0.0f);
    }
}

TEST (ParameterSet, UpdateParametersConvertsSwitchesAndMode)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, modeID, 3.0f);
    setParameter (processor, airID, 0.0f);
    setParameter (processor, truePeakID, 1.0f);
    // Needed because no preparation has happened, and until then the mirrors do not follow the
    // parameters. The plain numbers become an index and two booleans here.
    processor.updateParameters();
    EXPECT_EQ (processor.modeIndex.load(), 3);
    EXPECT_FALSE (processor.airEnabled.load());
    EXPECT_TRUE (processor.truePeakEnabled.load());
}

// The parameter itself changes at once, but the engine's copy keeps the old gain, and the tail
// still reflects the default lookahead of 5 ms, or 0.005 s. Preparation brings both up to date,
// and the tail becomes 20 ms, or 0.02 s.
TEST (ParameterSet, ChangesBeforePreparationReachTheMirrorsOnlyAtPreparation)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, gainID, 6.0f);
    setParameter (processor, lookaheadID, 20.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 6.0f);
    EXPECT_FLOAT_EQ (processor.gainDb.load(), 0.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.005);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_FLOAT_EQ (processor.gainDb.load(), 6.0f);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.02, 1e-9);
    processor.releaseResources();
}
