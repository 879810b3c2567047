#pragma once

#include "editor/BackgroundLayers.h"
#include "editor/FilmstripLookAndFeels.h"
#include "editor/PerspectiveCamera.h"
#include "editor/PresetBarLookAndFeels.h"
#include "editor/SharedPictures.h"
#include "editor/VUMeterBar.h"
#include "engine/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The plug-in window: the background picture with the knobs, toggles and mode selector drawn over it
    as image-strip frames, editable value labels, the preset bar and seven perspective meters. Designed
    at 960 x 540 and scaled uniformly between half and four times that size.

    The sliders and toggles are transparent mouse areas; paint draws what the user sees of them.
*/
class NVZarvelAudioProcessorEditor : public juce::AudioProcessorEditor
    , private juce::Timer
    , private juce::AudioProcessorValueTreeState::Listener
    , public juce::Slider::Listener
{
public:
    NVZarvelAudioProcessorEditor (NVZarvelAudioProcessor& p, juce::AudioProcessorValueTreeState& vts);
    ~NVZarvelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;

    /** The preset list shows the preset manager's current name, without running its change action. */
    void updatePresetDropdownText();

private:
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void initializeControls();
    void listenToParameters (bool listen);
    void setupKnob (juce::Slider& slider, juce::Label& valueLabel, FilmstripKnobLookAndFeel& knobLookAndFeel, const juce::String& parameterID, float minimum, float maximum, const juce::String& unitSuffix);
    void setupTaskbar();

    // The preset bar's actions and its two preset-file flows. Menu results, dialog results and the steps
    // they post reach the window through a safe pointer and do nothing once it has closed or is hidden.
    using SafeEditor = juce::Component::SafePointer<NVZarvelAudioProcessorEditor>;
    void onPresetDropdownChanged();
    void showBurgerMenuDropdown();
    void resetAllParameters();
    void loadCustomPreset();
    void onPresetSaveClicked();
    juce::PopupMenu createBurgerMenu();
    juce::PopupMenu::Options burgerMenuOptions();
    void postRelayout();
    static void runMenuAction (SafeEditor editor, int result);
    // Each step owns the dialog that chose the file; it goes when the step ends, whatever the step did.
    static void loadChosenPreset (SafeEditor editor, std::unique_ptr<juce::FileChooser> dialog, const juce::File& file);
    static void saveChosenPreset (SafeEditor editor, std::unique_ptr<juce::FileChooser> dialog, const juce::File& file);

    juce::AudioProcessorValueTreeState& apvts;
    NVZarvelAudioProcessor& processorRef;

    std::unique_ptr<BurgerMenuButtonLookAndFeel> burgerMenuLookAndFeel;
    std::unique_ptr<PresetSaveButtonLookAndFeel> presetSaveLookAndFeel;
    std::unique_ptr<PresetDropdownLookAndFeel> presetDropdownLookAndFeel;
    std::unique_ptr<PresetNavButtonLookAndFeel> presetNavLookAndFeel;
    std::unique_ptr<PresetManager> presetManager;

    juce::TextButton burgerButton, saveButton, previousButton, nextButton;
    juce::ComboBox presetDropdown;

    juce::Slider gainSlider, ceilingSlider, releaseSlider, attackSlider, lookaheadSlider;
    juce::Label gainValueLabel, ceilingValueLabel, releaseValueLabel, attackValueLabel, lookaheadValueLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment, ceilingAttachment, releaseAttachment, attackAttachment, lookaheadAttachment;

    std::array<VUMeterBar, 7> meterBars;

    juce::ToggleButton airToggle, truePeakToggle;

    FilmstripKnobLookAndFeel gainKnobLookAndFeel, ceilingKnobLookAndFeel, releaseKnobLookAndFeel, attackKnobLookAndFeel, lookaheadKnobLookAndFeel;
    FilmstripToggleLookAndFeel truePeakToggleLookAndFeel;
    FilmstripToggleLookAndFeel airToggleLookAndFeel;

    juce::Image modeImage;
    int selectedModeIndex = 0;
    std::array<juce::TextButton, 5> modeButtons;
    juce::Label modeLabel;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> airAttachment, truePeakAttachment;

    float designWidth = 960.0f;
    float designHeight = 540.0f;
    PerspectiveCamera camera;

    //==============================================================================
    // How the work is done: pictures shared by every window and decoded in the background, the mode
    // handed over from any thread, state restores noticed, and the painting kept to what changed.
    void prefetchVisibleFrames();
    void showMode (int index);
    void showPendingMode();
    void followRestoredState();

    // The controls whose frames paint draws: the five knobs (in knobs() order), True Peak, Air, mode.
    static constexpr size_t truePeakControl = 5, airControl = 6, modeControl = 7, numControls = 8;

    struct Knob
    {
        juce::Slider* slider;
        juce::Label* valueLabel;
        FilmstripKnobLookAndFeel* look;
        const char* unitSuffix;
    };
    std::array<Knob, 5> knobs();
    void repaintFrame (size_t control);
    void repaintKnobFrame (const juce::Slider& slider);

    void paintAsDesigned (juce::Graphics& g);
    void paintFromLayers (juce::Graphics& g);
    void drawControlFrame (juce::Graphics& g, size_t control);
    std::array<juce::Rectangle<int>, numControls> controlFrameAreas() const;
    void buildLayers();
    void drawFrameLayer (size_t control);
    void refreshLayers();
    void recomposeCanvas (const juce::RectangleList<int>& areas);
    std::pair<juce::Image, juce::Rectangle<int>> frameSourceOf (size_t control);

    // Which frame a control shows (knobs, True Peak, Air, mode): its picture and first row.
    using FrameKey = std::pair<const juce::ImagePixelData*, int>;
    std::array<FrameKey, numControls> currentFrameKeys();

    struct FrameLayer
    {
        juce::Rectangle<int> area; // the frame's rectangle with a pixel to spare
        juce::Image pixels; // the frame as paint draws it there, over nothing
        FrameKey key {};
    };

    juce::SharedResourcePointer<SharedPictures> pictures;
    juce::Image backgroundImage;
    std::atomic<int> pendingModeIndex { -1 };
    int stateRestoresSeen = 0;
    juce::Image canvas; // the window as designed, children aside, kept up to date piece by piece
    std::shared_ptr<BackgroundLayers> backgroundLayers; // shared with the other windows of this size
    std::array<bool, 4> meterRegionStale {};
    std::array<FrameLayer, numControls> frameLayers;
    bool paintsAsDesigned = false;

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NVZarvelAudioProcessorEditor)
};
