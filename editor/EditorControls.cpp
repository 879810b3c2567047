/*
 * Connects the editor's knobs, toggles, mode buttons and labels to the parameters, and keeps what
 * the window shows in step with them. The widgets are almost transparent and serve mainly to take
 * the mouse; the visible frames are painted by the window from their values. Slider changes arrive
 * in sliderValueChanged, which updates the label and asks for a repaint. Mode changes may come
 * from another thread, so parameterChanged leaves an index in an atomic that showPendingMode
 * collects on the message thread for showMode. A restored host state is noticed by comparing a
 * counter.
 */
#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/MeterLayout.h"
#include "engine/Parameters.h"

#include <cmath>

namespace
{

// One decimal, then the suffix with its own leading space: 3.14 and " dB" give "3.1 dB".
juce::String valueText (double value, const juce::String& unitSuffix)
{
    return juce::String (value, 1) + unitSuffix;
}

// A typed value: the number the text starts with (0 without one), held to the range. NaN ("nan") would
// pass any comparison and reach the parameter, so it counts as no number; infinities are held like any
// other number out of range.
float typedValue (const juce::String& text, float minimum, float maximum)
{
    auto x = text.getFloatValue();

    if (std::isnan (x))
        x = 0.0f;

    return x < minimum ? minimum : (maximum < x ? maximum : x);
}

// Takes a value in the parameter's own units and normalises it through the parameter's range.
// setValue alone tells nobody; the second call informs the host, the attachments and this editor's
// parameterChanged.
void writeWithHostNotification (juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

// Rounds before limiting, so 2.6 gives 3 and 7 gives 4. The result indexes kModeNames and selects
// the mode frame, so it has to stay within 0 to 4.
int modeIndexFor (float value)
{
    return juce::jlimit (0, 4, juce::roundToInt (value));
}

juce::Image picture (SharedPictures& pictures, const char* data, int size)
{
    return pictures.get (data, size);
}
} // namespace

// The order of steps matters: pictures, knob setup, attachments, labels and mode, and the prefetch
// last.
void NVZarvelAudioProcessorEditor::initializeControls()
{
    // The background first: the first paint cannot do without it, and its bands start decoding now.
    backgroundImage = picture (*pictures, BinaryData::Zarvel_Base_Image_png, BinaryData::Zarvel_Base_Image_pngSize);

    // The gain strip is split over four pictures. Keep them in order, as the painting picks one by
    // its index.
    gainKnobLookAndFeel.setFilmstripParts ({ picture (*pictures, BinaryData::Knob_Movement__Gain_part0_png, BinaryData::Knob_Movement__Gain_part0_pngSize),
                                             picture (*pictures, BinaryData::Knob_Movement__Gain_part1_png, BinaryData::Knob_Movement__Gain_part1_pngSize),
                                             picture (*pictures, BinaryData::Knob_Movement__Gain_part2_png, BinaryData::Knob_Movement__Gain_part2_pngSize),
                                             picture (*pictures, BinaryData::Knob_Movement__Gain_part3_png, BinaryData::Knob_Movement__Gain_part3_pngSize) });
    ceilingKnobLookAndFeel.setFilmstrip (picture (*pictures, BinaryData::Knob_Movement__Ceiling_png, BinaryData::Knob_Movement__Ceiling_pngSize));
    releaseKnobLookAndFeel.setFilmstrip (picture (*pictures, BinaryData::Knob_Movement__Release_png, BinaryData::Knob_Movement__Release_pngSize));
    attackKnobLookAndFeel.setFilmstrip (picture (*pictures, BinaryData::Knob_Movement__Attack_png, BinaryData::Knob_Movement__Attack_pngSize));
    lookaheadKnobLookAndFeel.setFilmstrip (picture (*pictures, BinaryData::Knob_Movement__Lookahead_png, BinaryData::Knob_Movement__Lookahead_pngSize));
    truePeakToggleLookAndFeel.setFilmstrip (picture (*pictures, BinaryData::Vertical_Toggle_Movement__True_Peak_png, BinaryData::Vertical_Toggle_Movement__True_Peak_pngSize));
    airToggleLookAndFeel.setFilmstrip (picture (*pictures, BinaryData::Vertical_Toggle_Movement__Air_png, BinaryData::Vertical_Toggle_Movement__Air_pngSize));
    modeImage = picture (*pictures, BinaryData::Mode_Movement_png, BinaryData::Mode_Movement_pngSize);

    setupTaskbar();

    // The bounds given here limit typed values only; each slider takes its range from its
    // parameter when its attachment is made. setupKnob comes first so that the editor is already
    // listening when the attachment sets the starting value.
    setupKnob (gainSlider, gainValueLabel, gainKnobLookAndFeel, gainID, -24.0f, 24.0f, " dB");
    setupKnob (ceilingSlider, ceilingValueLabel, ceilingKnobLookAndFeel, ceilingID, -24.0f, 0.0f, " dBTP");
    setupKnob (releaseSlider, releaseValueLabel, releaseKnobLookAndFeel, releaseID, 1.0f, 100.0f, " %");
    setupKnob (attackSlider, attackValueLabel, attackKnobLookAndFeel, attackID, 1.0f, 100.0f, " %");
    setupKnob (lookaheadSlider, lookaheadValueLabel, lookaheadKnobLookAndFeel, lookaheadID, 2.0f, 20.0f, " ms");

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    gainAttachment = std::make_unique<SliderAttachment> (apvts, gainID, gainSlider);
    ceilingAttachment = std::make_unique<SliderAttachment> (apvts, ceilingID, ceilingSlider);
    releaseAttachment = std::make_unique<SliderAttachment> (apvts, releaseID, releaseSlider);
    attackAttachment = std::make_unique<SliderAttachment> (apvts, attackID, attackSlider);
    lookaheadAttachment = std::make_unique<SliderAttachment> (apvts, lookaheadID, lookaheadSlider);

    airToggle.setLookAndFeel (&airToggleLookAndFeel);
    truePeakToggle.setLookAndFeel (&truePeakToggleLookAndFeel);
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    airAttachment = std::make_unique<ButtonAttachment> (apvts, airID, airToggle);
    truePeakAttachment = std::make_unique<ButtonAttachment> (apvts, truePeakID, truePeakToggle);
    for (auto* toggle : { &airToggle, &truePeakToggle })
    {
        addAndMakeVisible (*toggle);
        toggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    // A slider notifies only when its value changes, so one that already stood at its parameter's
    // value has left its label empty. All five are filled here.
    for (const auto& knob : knobs())
        knob.valueLabel->setText (valueText (knob.slider->getValue(), knob.unitSuffix), juce::dontSendNotification);

    // Registered before the mode is read below: a change that comes in between waits in
    // pendingModeIndex instead of being missed.
    listenToParameters (true);

    for (int i = 0; i < (int) modeButtons.size(); ++i)
    {
        auto& button = modeButtons[(size_t) i];
        button.setButtonText ({});
        // Nearly clear, so the painted mode picture shows through, yet still a visible component
        // that receives clicks.
        button.setAlpha (0.01f);
        button.setClickingTogglesState (false);
        // Only the parameter is written. The picture and label follow through parameterChanged,
        // the same path as host automation, so the button itself keeps no state.
        button.onClick = [this, i]
        {
            if (auto* parameter = apvts.getParameter (modeID))
                writeWithHostNotification (*parameter, (float) i);
        };
        addAndMakeVisible (button);
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    const auto index = modeIndexFor (apvts.getRawParameterValue (modeID)->load());
    modeLabel.setText (kModeNames[index], juce::dontSendNotification);
    modeLabel.setJustificationType (juce::Justification::centred);
    modeLabel.setFont (juce::Font (11.0f));
    modeLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    // Set directly rather than through showMode, as there is no earlier frame to replace. It has
    // to be set before prefetchVisibleFrames, which uses it to choose the mode frame.
    selectedModeIndex = index;
    addAndMakeVisible (modeLabel);

    // Bar and placement are paired by index here and again when painting, so both lists must keep
    // the same order.
    for (size_t i = 0; i < meterBars.size(); ++i)
        configureMeterBar (meterBars[i], kMeterBars[i]);

    // The window paints these controls' frames itself; the components stay visible only to take
    // the mouse. The casts give the list a single element type.
    for (juce::Component* c : { (juce::Component*) &gainSlider, (juce::Component*) &ceilingSlider, (juce::Component*) &releaseSlider, (juce::Component*) &attackSlider, (juce::Component*) &lookaheadSlider, (juce::Component*) &truePeakToggle, (juce::Component*) &airToggle })
        c->setAlpha (0.001f);

    // Last, because the frames to decode depend on the slider values, toggle states and mode set
    // above.
    prefetchVisibleFrames();
}

// The parameter tree keeps a plain pointer to this editor, so the call with false must come before
// the editor is destroyed. Both directions walk the same list, which leaves no registration
// behind.
void NVZarvelAudioProcessorEditor::listenToParameters (bool listen)
{
    for (auto* id : allParameterIDs)
        if (listen)
            apvts.addParameterListener (*id, this);
        else
            apvts.removeParameterListener (*id, this);
}

void NVZarvelAudioProcessorEditor::setupKnob (juce::Slider& slider, juce::Label& valueLabel, FilmstripKnobLookAndFeel& knobLookAndFeel, const juce::String& parameterID, float minimum, float maximum, const juce::String& unitSuffix)
{
    slider.setLookAndFeel (&knobLookAndFeel);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    slider.addListener (this);
    addAndMakeVisible (slider);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (juce::Font (13.0f));
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    // A single click opens the editor, and losing focus keeps the text rather than discarding it.
    valueLabel.setEditable (true, false, false);
    valueLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (valueLabel);

    valueLabel.onEditorShow = [&valueLabel, unitSuffix]
    {
        auto text = valueLabel.getText();
        // Leaves just the number to edit: "3.5 dB" becomes "3.5". The suffix must match the one
        // valueText appended, which is why knobs() repeats the same strings.
        if (text.endsWith (unitSuffix))
            text = text.dropLastCharacters (unitSuffix.length()).trim();

        if (auto* editor = valueLabel.getCurrentTextEditor())
        {
            editor->setText (text, false);
            editor->selectAll();
        }
    };

    // The handler runs long after setupKnob has returned, so the ID, bounds and suffix are
    // captured by value. The slider and label are captured by reference and must outlive the
    // handler.
    valueLabel.onEditorHide = [this, &slider, &valueLabel, parameterID, minimum, maximum, unitSuffix]
    {
        const auto x = typedValue (valueLabel.getText(), minimum, maximum);

        if (auto* parameter = apvts.getParameter (parameterID))
            writeWithHostNotification (*parameter, x);

        // Set silently, so this call does not trigger sliderValueChanged; the label and the frame
        // are therefore refreshed by the two lines below.
        slider.setValue (x, juce::dontSendNotification);
        valueLabel.setText (valueText (x, unitSuffix), juce::dontSendNotification);
        repaintKnobFrame (slider);
    };
}

// Runs for drags and also when an attachment moves the slider after a parameter change. One
// listener serves all five knobs, so the label is found by the slider's address.
void NVZarvelAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    for (const auto& knob : knobs())
        if (knob.slider == slider)
            knob.valueLabel->setText (valueText (slider->getValue(), knob.unitSuffix), juce::dontSendNotification);

    // The knob's frame is part of the window's own painting.
    repaintKnobFrame (*slider);
}

void NVZarvelAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The listener is registered for every ID in the list, but the other controls follow through
    // their attachments.
    if (parameterID != modeID)
        return;

    // Host automation calls this on the audio thread, where nothing may allocate or lock: the index
    // waits in an atomic for the message thread, which takes it at the next timer tick at the latest.
    pendingModeIndex.store (modeIndexFor (newValue));

    // Already on the message thread, the mode need not wait for the timer. Posting a message may
    // allocate, so it is kept to this case. The SafePointer turns null if the window closes before
    // the message runs.
    if (juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<NVZarvelAudioProcessorEditor> (this)]
                                         {
            if (safe != nullptr)
                safe->showPendingMode(); });
}

void NVZarvelAudioProcessorEditor::showPendingMode()
{
    // Taking the index and leaving -1 is one atomic step, so a value stored meanwhile is not
    // overwritten unseen. Whichever of the timer and the posted message comes second finds -1 and
    // does nothing. Of several quick changes only the latest is shown.
    const auto index = pendingModeIndex.exchange (-1);
    if (index >= 0)
        showMode (index);
}

// Touches components, so it belongs on the message thread, and the index must already be limited
// to 0 to 4. Repeating the current mode costs no repaint.
void NVZarvelAudioProcessorEditor::showMode (int index)
{
    const auto changed = index != selectedModeIndex;
    selectedModeIndex = index;
    modeLabel.setText (kModeNames[index], juce::dontSendNotification);

    if (changed)
        repaintFrame (modeControl);
}

void NVZarvelAudioProcessorEditor::followRestoredState()
{
    // A host state taken over while the window is open: the knobs and toggles follow through their
    // attachments and the mode through its listener; the preset name is read back here.
    const auto restores = processorRef.stateRestores.load();
    if (restores == stateRestoresSeen)
        return;

    // Stores the count read at the top, not a fresh one: a restore that arrives during this work
    // still differs next time and is handled then.
    stateRestoresSeen = restores;
    presetManager->loadPresetNameFromState();
    updatePresetDropdownText();
    // Read straight from the parameter, so it is right even if the pending index has not been
    // collected yet.
    showMode (modeIndexFor (apvts.getRawParameterValue (modeID)->load()));
}

// The position in this array is the control number used by the painting: entry 2, release, must
// match the third area in controlFrameAreas. Reordering one without the other would draw knobs in
// each other's places.
std::array<NVZarvelAudioProcessorEditor::Knob, 5> NVZarvelAudioProcessorEditor::knobs()
{
    return { {
        { &gainSlider, &gainValueLabel, &gainKnobLookAndFeel, " dB" },
        { &ceilingSlider, &ceilingValueLabel, &ceilingKnobLookAndFeel, " dBTP" },
        { &releaseSlider, &releaseValueLabel, &releaseKnobLookAndFeel, " %" },
        { &attackSlider, &attackValueLabel, &attackKnobLookAndFeel, " %" },
        { &lookaheadSlider, &lookaheadValueLabel, &lookaheadKnobLookAndFeel, " ms" },
    } };
}
