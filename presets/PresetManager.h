#pragma once

#include <juce_core/juce_core.h>

class NVZarvelAudioProcessor;

// The preset state of one open window: the current preset's name and factory row, and the folder the
// preset dialogs open in. Only the name outlives the window, as the tree's "presetName" property, so it
// travels with the host's project. Message thread only.
class PresetManager
{
public:
    explicit PresetManager (NVZarvelAudioProcessor& processor);

    void setCurrentPresetName (const juce::String& name);
    juce::String getCurrentPresetName() const { return currentPresetName; }
    int getCurrentPresetIndex() const { return currentPresetIndex; }

    juce::File getPresetDirectory() const { return presetDirectory; }
    void updatePresetDirectory (const juce::File& presetFile);

    juce::StringArray getFactoryPresetNames() const;

    // Rows outside the bank are ignored.
    void loadFactoryPreset (int index);

    // Only the name and the row move; the parameters keep their values.
    void loadDefaultPreset();

    // Takes the name back from the tree, e.g. after the window was reopened or a host state restored.
    void loadPresetNameFromState();

    // A refused file, or a failed write, changes nothing: values, name, row and folder stay.
    void loadPresetFromFile (const juce::File& file);
    void savePresetToFile (const juce::File& file);

private:
    NVZarvelAudioProcessor& processorRef;
    juce::String currentPresetName;
    int currentPresetIndex = -1;
    juce::File presetDirectory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

// Applies a factory preset's values and name to a processor that has no window (the manager does the
// same and keeps the row). False for a row outside the bank, which changes nothing.
bool applyFactoryPreset (NVZarvelAudioProcessor& processor, int index);
