/*
 * Builds the window, lays it out for its size, drives it from a timer and takes it down again. The
 * timer moves the processor's meter readings into the bars, slides the toggles and picks up mode
 * changes and state restores, asking for repaints just where something moved. The canvas ties
 * layout and timer together: resized() discards it, and while it is invalid the timer repaints the
 * whole window instead of single regions.
 */
#include "editor/PluginEditor.h"

#include "editor/MeterLayout.h"
#include "editor/WindowLayout.h"

#include <tuple>

NVZarvelAudioProcessorEditor::NVZarvelAudioProcessorEditor (NVZarvelAudioProcessor& p, juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p)
    , apvts (vts)
    , processorRef (p)
{
    presetManager = std::make_unique<PresetManager> (processorRef);

    // These must exist before setSize below, which calls resized() at once, and resized() sets the
    // scale of all four.
    burgerMenuLookAndFeel = std::make_unique<BurgerMenuButtonLookAndFeel>();
    presetSaveLookAndFeel = std::make_unique<PresetSaveButtonLookAndFeel>();
    presetDropdownLookAndFeel = std::make_unique<PresetDropdownLookAndFeel>();
    presetNavLookAndFeel = std::make_unique<PresetNavButtonLookAndFeel>();

    presetManager->loadPresetNameFromState();
    updatePresetDropdownText();
    stateRestoresSeen = processorRef.stateRestores.load();

    initializeControls();

    // Everything is painted, the black bands included: nothing behind the window needs drawing.
    setOpaque (true);
    setResizable (true, true);
    // Half to four times the design size, that is 480 x 270 to 3840 x 2160.
    setResizeLimits ((int) (designWidth * 0.5f), (int) (designHeight * 0.5f), (int) (designWidth * 4.0f), (int) (designHeight * 4.0f));
    setSize ((int) designWidth, (int) designHeight);

    // Started last, so that the first tick finds the controls and the layout in place. 33 ms is
    // about 30 ticks a second.
    startTimer (33);
}

NVZarvelAudioProcessorEditor::~NVZarvelAudioProcessorEditor()
{
    // No tick or parameter callback may arrive while the members they use are being taken apart,
    // so both sources are cut off first.
    stopTimer();

    listenToParameters (false);

    // The strip look-and-feels are members declared after the sliders and toggles, so they are
    // destroyed before them. Without this a control would outlive the look it still refers to.
    for (auto* slider : { &gainSlider, &ceilingSlider, &releaseSlider, &attackSlider, &lookaheadSlider })
        slider->setLookAndFeel (nullptr);
    truePeakToggle.setLookAndFeel (nullptr);
    airToggle.setLookAndFeel (nullptr);

    for (auto* slider : { &gainSlider, &ceilingSlider, &releaseSlider, &attackSlider, &lookaheadSlider })
        slider->removeListener (this);

    // The preset bar's look-and-feels are declared before these controls and outlive them, but
    // letting go here keeps the teardown independent of the order of declaration.
    burgerButton.setLookAndFeel (nullptr);
    saveButton.setLookAndFeel (nullptr);
    presetDropdown.setLookAndFeel (nullptr);
    previousButton.setLookAndFeel (nullptr);
    nextButton.setLookAndFeel (nullptr);
}

void NVZarvelAudioProcessorEditor::updatePresetDropdownText()
{
    // If the name is that of a list item, the combo box selects the item; any other name is shown
    // as plain text with no item selected.
    presetDropdown.setText (presetManager->getCurrentPresetName(), juce::dontSendNotification);
}

void NVZarvelAudioProcessorEditor::timerCallback()
{
    // Same order as meterBars and kMeterBars, since one index runs through all three and through
    // regionOfBar.
    const std::atomic<float>* readings[] = { &processorRef.rmsLeftDb, &processorRef.rmsRightDb, &processorRef.truePeakLeftDb, &processorRef.truePeakRightDb, &processorRef.gainReductionLeftDb, &processorRef.gainReductionRightDb, &processorRef.shortTermLufs };
    // The meter window each bar shows through (see BackgroundLayers).
    constexpr int regionOfBar[] = { 0, 0, 1, 1, 2, 2, 3 };
    std::array<bool, 4> regionChanged {};

    for (size_t i = 0; i < meterBars.size(); ++i)
    {
        auto& bar = meterBars[i];
        const auto levelBefore = bar.levelDb, peakBefore = bar.peakDb;
        // A gain reduction of 6 dB reaches its bar as 6 - 30 = -24; the level and peak bars have a
        // shift of 0.
        bar.setLevel (readings[i]->load() + kMeterBars[i].readingShiftDb);
        // Combined with "or" because two bars can share a window: a still right bar must not
        // cancel the change of the left one.
        regionChanged[(size_t) regionOfBar[i]] |= bar.levelDb != levelBefore || bar.peakDb != peakBefore;
    }

    // What a bar draws is seen only through its window: only there can a new level change a pixel. Until
    // the layers know where the windows are, and when painting as designed, the whole window.
    const auto repaintsRegions = canvas.isValid() && ! paintsAsDesigned;

    if (! repaintsRegions)
        repaint();

    for (size_t r = 0; r < meterRegionStale.size() && repaintsRegions; ++r)
        if (regionChanged[r])
        {
            // The mark outlasts this tick and records that the window's picture is out of date
            // until the painting catches up. backgroundLayers is read just while the canvas is
            // valid, which the loop's condition ensures.
            meterRegionStale[r] = true;
            repaint (backgroundLayers->meterRegions[r].area);
        }

    const std::tuple<FilmstripToggleLookAndFeel*, juce::ToggleButton*, size_t> toggles[] = {
        { &truePeakToggleLookAndFeel, &truePeakToggle, truePeakControl },
        { &airToggleLookAndFeel, &airToggle, airControl },
    };

    for (const auto& [look, toggle, control] : toggles)
    {
        // The frames are compared because advanceAnimation returns false on the step that reaches
        // the target: going from 27 to 29 still has to be painted.
        const auto frameBefore = look->currentFrame;
        look->advanceAnimation (! toggle->getToggleState());

        if (look->currentFrame != frameBefore)
            repaintFrame (control);
    }

    showPendingMode();
    followRestoredState();
}

void NVZarvelAudioProcessorEditor::resized()
{
    camera = meterCameraFor ((float) getWidth(), (float) getHeight());

    const auto layout = WindowLayout::forSize (getWidth(), getHeight(), designWidth, designHeight);
    const auto s = layout.scale;

    for (auto* label : { &gainValueLabel, &ceilingValueLabel, &releaseValueLabel, &attackValueLabel, &lookaheadValueLabel })
        label->setFont (juce::Font (13.0f * s));
    modeLabel.setFont (juce::Font (11.0f * s));

    // The scales go in before the bounds: resizing the preset list makes it position its text, and
    // that takes the font height from the scale.
    burgerMenuLookAndFeel->setScale (s);
    presetSaveLookAndFeel->setScale (s);
    presetDropdownLookAndFeel->setScale (s);
    presetNavLookAndFeel->setScale (s);

    using namespace artlayout;
    burgerButton.setBounds (layout.map (presetBar::menu));
    saveButton.setBounds (layout.map (presetBar::save));
    presetDropdown.setBounds (layout.map (presetBar::list));
    previousButton.setBounds (layout.map (presetBar::previous));
    nextButton.setBounds (layout.map (presetBar::next));

    gainValueLabel.setBounds (layout.map (valueLabels::gain));
    ceilingValueLabel.setBounds (layout.map (valueLabels::ceiling));
    releaseValueLabel.setBounds (layout.map (valueLabels::release));
    attackValueLabel.setBounds (layout.map (valueLabels::attack));
    lookaheadValueLabel.setBounds (layout.map (valueLabels::lookahead));

    gainSlider.setBounds (layout.map (sliders::gain));
    ceilingSlider.setBounds (layout.map (sliders::ceiling));
    releaseSlider.setBounds (layout.map (sliders::release));
    attackSlider.setBounds (layout.map (sliders::attack));
    lookaheadSlider.setBounds (layout.map (sliders::lookahead));

    truePeakToggle.setBounds (layout.map (toggles::truePeak));
    airToggle.setBounds (layout.map (toggles::air));

    // Inside the class the plain name modeButtons means the member, so the artwork's rectangles
    // need the qualified name. They must include one for each button.
    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i].setBounds (layout.map (artlayout::modeButtons[i]));
    modeLabel.setBounds (layout.map (artlayout::modeLabel));

    // The layers are drawn for one size; the next paint draws them for this one.
    canvas = {};
}
