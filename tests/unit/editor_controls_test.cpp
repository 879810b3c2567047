// The window's controls: typing values into the labels, the mode buttons, and the controls following
// the parameters when the host moves them or restores a state.
#include "editor_window.h"
#include "engine/Parameters.h"

#include <gtest/gtest.h>

#include <thread>

using namespace editor_window;

namespace
{
enum Knob
{
    gain,
    ceiling,
    release,
    attack,
    lookahead
};

const juce::String* const knobIDs[] = { &gainID, &ceilingID, &releaseID, &attackID, &lookaheadID };

class ValueLabels : public ::testing::Test
{
protected:
    juce::Label& label (Knob k) { return *EditorTestAccess::valueLabels (*window.editor)[(size_t) k]; }

    // A click on the label opens its editor; the text typed replaces what the editor selected.
    juce::TextEditor& open (Knob k)
    {
        label (k).showEditor();
        auto* editor = label (k).getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    void type (Knob k, const juce::String& text, int key = juce::KeyPress::returnKey)
    {
        auto& editor = open (k);
        // Set quietly: an editor without the keyboard focus (there is no screen here) would take a text
        // change for the focus moving away and commit at once.
        editor.setText (text, false);
        editor.keyPressed (juce::KeyPress (key));
        runMessageLoopOnce(); // the editor hands the key on as a message
        ASSERT_EQ (label (k).getCurrentTextEditor(), nullptr) << "the editor closed";
    }

    SyntheticPictures pictures;
    Window window;
};
} // namespace

TEST_F (ValueLabels, ShowOneDecimalAndTheUnit)
{
    const char* shown[] = { "0.0 dB", "-0.1 dBTP", "100.0 %", "100.0 %", "5.0 ms" };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (label ((Knob) k).getText(), shown[k]);
    EXPECT_EQ (EditorTestAccess::modeLabel (*window.editor).getText(), "Modern");
    EXPECT_EQ (EditorTestAccess::selectedMode (*window.editor), 0);
    EXPECT_TRUE (label (gain).isEditableOnSingleClick());
    EXPECT_FALSE (label (gain).isEditableOnDoubleClick());
}

TEST_F (ValueLabels, OpenWithTheNumberAloneSelected)
{
    for (auto [k, number] : { std::pair<Knob, const char*> { gain, "0.0" }, { ceiling, "-0.1" }, { lookahead, "5.0" } })
    {
        auto& editor = open (k);
        EXPECT_EQ (editor.getText(), number);
        EXPECT_EQ (editor.getHighlightedText(), number);
        editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        runMessageLoopOnce();
    }
}

TEST_F (ValueLabels, TypedValuesAreReadLimitedAndWrittenBack)
{
    const struct
    {
        Knob knob;
        const char* typed;
        float value;
        const char* shown;
    } cases[] = {
        { gain, "30", 24.0f, "24.0 dB" },
        { gain, "-30", -24.0f, "-24.0 dB" },
        { gain, " 7.26", 7.3f, "7.3 dB" }, // the parameter on its 0.1 grid
        { lookahead, "12 ms", 12.0f, "12.0 ms" },
        { release, "abc", 1.0f, "1.0 %" }, // no number: 0, then held to the range
        { ceiling, "-3e0", -3.0f, "-3.0 dBTP" },
        // Not finite: NaN counts as no number, infinities as far out of range.
        { gain, "nan", 0.0f, "0.0 dB" },
        { release, "NaN", 1.0f, "1.0 %" },
        { attack, "inf", 100.0f, "100.0 %" },
        { attack, "-inf", 1.0f, "1.0 %" },
        { lookahead, "1e999", 20.0f, "20.0 ms" },
        { ceiling, "-nan", -0.0f, "0.0 dBTP" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (c.knob, c.typed);
        const auto value = parameterValue (window.processor, *knobIDs[c.knob]);
        EXPECT_TRUE (std::isfinite (value));
        EXPECT_NEAR (value, c.value, 1.0e-4f);
        EXPECT_NEAR (EditorTestAccess::sliders (*window.editor)[(size_t) c.knob]->getValue(), c.value, 1.0e-4);
        EXPECT_EQ (label (c.knob).getText().replace ("-0.0", "0.0"), c.shown);
    }
}

TEST_F (ValueLabels, EscapeLeavesValueAndLabelAsTheyWere)
{
    type (gain, "12");
    type (gain, "-5", juce::KeyPress::escapeKey);
    EXPECT_NEAR (parameterValue (window.processor, gainID), 12.0f, 1.0e-4f);
    EXPECT_EQ (label (gain).getText(), "12.0 dB");
}

TEST_F (ValueLabels, FollowTheirKnobsWhenTheHostMovesThem)
{
    setParameter (window.processor, ceilingID, -6.26f);
    setParameter (window.processor, releaseID, 42.0f);
    EXPECT_EQ (label (ceiling).getText(), "-6.3 dBTP") << "on the message thread at once";
    EXPECT_EQ (label (release).getText(), "42.0 %");
    EXPECT_EQ (label (gain).getText(), "0.0 dB") << "the other labels are left as they were";
}

//==============================================================================
TEST (ModeButtons, AClickSetsTheModeAndTheLabelFollowsAfterOneMessageLoopPass)
{
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;

    EditorTestAccess::modeButton (editor, 3).triggerClick();
    runMessageLoopOnce(); // the click itself arrives as a message
    EXPECT_EQ (parameterValue (window.processor, modeID), 3.0f);
    EXPECT_EQ (EditorTestAccess::modeLabel (editor).getText(), "Punch");
    EXPECT_EQ (EditorTestAccess::selectedMode (editor), 3);
    EXPECT_FALSE (EditorTestAccess::modeButton (editor, 3).getToggleState());
}

TEST (ModeButtons, AStepQueuedForAClosedWindowDoesNothing)
{
    SyntheticPictures pictures;
    auto window = std::make_unique<Window>();
    auto& processor = window->processor;
    // The parameter is written on the message thread, the label's step is queued ...
    auto* mode = processor.apvts.getParameter (modeID);
    mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f));
    // ... and the window closes before it runs (the sanitizers watch the step).
    window->editor.reset();
    runMessageLoopOnce();
    EXPECT_EQ (parameterValue (processor, modeID), 2.0f);
}

//==============================================================================
TEST (HostAutomation, EveryControlAndItsLabelFollowTheHostFromItsOwnThread)
{
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;
    auto& processor = window.processor;

    // From a thread of the host's, as automation arrives.
    std::thread host ([&]
                      {
        setParameter (processor, gainID, -7.5f);
        setParameter (processor, ceilingID, -3.2f);
        setParameter (processor, releaseID, 33.0f);
        setParameter (processor, attackID, 12.5f);
        setParameter (processor, lookaheadID, 9.9f);
        setParameter (processor, airID, 0.0f);
        setParameter (processor, truePeakID, 0.0f);
        setParameter (processor, modeID, 4.0f); });
    host.join();

    const auto sliders = EditorTestAccess::sliders (editor);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return sliders[4]->getValue() == (double) parameterValue (processor, lookaheadID) && ! EditorTestAccess::truePeakToggle (editor).getToggleState(); }));

    const double expected[] = { -7.5, -3.2, 33.0, 12.5, 9.9 };
    const char* shown[] = { "-7.5 dB", "-3.2 dBTP", "33.0 %", "12.5 %", "9.9 ms" };
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_NEAR (sliders[k]->getValue(), expected[k], 1.0e-4);
        EXPECT_EQ (EditorTestAccess::valueLabels (editor)[k]->getText(), shown[k]);
    }
    EXPECT_FALSE (EditorTestAccess::airToggle (editor).getToggleState());
    EXPECT_FALSE (EditorTestAccess::truePeakToggle (editor).getToggleState());

    // The mode set on another thread waits for the timer: its next tick shows it.
    EditorTestAccess::tick (editor);
    EXPECT_EQ (EditorTestAccess::modeLabel (editor).getText(), "Loud");
    EXPECT_EQ (EditorTestAccess::selectedMode (editor), 4);
}

TEST (HostAutomation, ModeFromAnotherThreadTouchesNothingButItsHandOver)
{
    // What the audio thread runs when the host automates the mode: no message is posted for it (a
    // post allocates and locks); the index waits for the message thread.
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;
    runMessageLoopOnce();

    std::thread audio ([&]
                       {
        for (int i = 0; i < 1000; ++i)
            EditorTestAccess::parameterChanged (editor, modeID, (float) (i % 5));
        EditorTestAccess::parameterChanged (editor, modeID, 2.0f); });
    audio.join();

    runMessageLoopOnce();
    EXPECT_EQ (EditorTestAccess::modeLabel (editor).getText(), "Modern") << "nothing was posted";
    EditorTestAccess::tick (editor);
    EXPECT_EQ (EditorTestAccess::modeLabel (editor).getText(), "Warm");
    EXPECT_EQ (EditorTestAccess::selectedMode (editor), 2);
}

TEST (HostState, RestoredWhileTheWindowIsOpenMovesEveryControlTheModeAndThePresetName)
{
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;
    auto& processor = window.processor;

    NVZarvelAudioProcessor other;
    setParameter (other, gainID, 5.5f);
    setParameter (other, modeID, 1.0f);
    setParameter (other, airID, 0.0f);
    other.apvts.state.setProperty ("presetName", "37. Rock Soft", nullptr);
    juce::MemoryBlock chunk;
    other.getStateInformation (chunk);

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return EditorTestAccess::sliders (editor)[0]->getValue() == 5.5; }));
    EditorTestAccess::tick (editor);
    EXPECT_EQ (EditorTestAccess::valueLabels (editor)[0]->getText(), "5.5 dB");
    EXPECT_FALSE (EditorTestAccess::airToggle (editor).getToggleState());
    EXPECT_EQ (EditorTestAccess::modeLabel (editor).getText(), "Classic");
    EXPECT_EQ (EditorTestAccess::presetList (editor).getText(), "37. Rock Soft");
    EXPECT_EQ (EditorTestAccess::presetList (editor).getSelectedId(), 38) << "a factory name selects its item";

    // A state without a name shows "Default".
    NVZarvelAudioProcessor unnamed;
    unnamed.getStateInformation (chunk);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EditorTestAccess::tick (editor);
    EXPECT_EQ (EditorTestAccess::presetList (editor).getText(), "Default");
    EXPECT_EQ (EditorTestAccess::presetList (editor).getSelectedId(), 0);
}

TEST (Window, OpensWithThePresetNameTheTreeHolds)
{
    SyntheticPictures pictures;
    NVZarvelAudioProcessor processor;
    processor.apvts.state.setProperty ("presetName", "37. Rock Soft", nullptr);
    NVZarvelAudioProcessorEditor editor (processor, processor.apvts);
    EXPECT_EQ (EditorTestAccess::presetList (editor).getText(), "37. Rock Soft");
    EXPECT_EQ (EditorTestAccess::presetList (editor).getSelectedId(), 38);
    EXPECT_EQ (EditorTestAccess::presetList (editor).getNumItems(), 251);
    EXPECT_TRUE (EditorTestAccess::isTimerRunning (editor));
    EXPECT_EQ (EditorTestAccess::timerInterval (editor), 33);
}
