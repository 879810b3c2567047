#include "presets/PresetManager.h"

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"

namespace
{
const juce::String defaultPresetName { "Default" };
const juce::String presetFolderName { "NV Zarvel Presets" };

// No gesture around it: the host sees one single change per parameter, and every listener has run
// before the next parameter is written.
void writeNormalised (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.setValue (normalisedValue);
    parameter.sendValueChangedMessageToListeners (normalisedValue);
}
} // namespace

PresetManager::PresetManager (NVZarvelAudioProcessor& processor)
    : processorRef (processor)
    , currentPresetName (defaultPresetName)
    , presetDirectory (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (presetFolderName))
{
    // A file that already has the folder's name belongs to the user: it is kept, and the path stays the
    // dialogs' starting point. A folder that cannot be created is not worth reporting for the same reason.
    if (! presetDirectory.exists())
        presetDirectory.createDirectory();
}

void PresetManager::setCurrentPresetName (const juce::String& name)
{
    currentPresetName = name;
    processorRef.setPresetName (name);
}

void PresetManager::updatePresetDirectory (const juce::File& presetFile)
{
    presetDirectory = presetFile.getParentDirectory();
}

juce::StringArray PresetManager::getFactoryPresetNames() const
{
    juce::StringArray names;
    names.ensureStorageAllocated ((int) kFactoryPresets.size());

    for (const auto& preset : kFactoryPresets)
        names.add (preset.entryName);

    return names;
}

void PresetManager::loadFactoryPreset (int index)
{
    if (! applyFactoryPreset (processorRef, index))
        return;

    currentPresetName = kFactoryPresets[(size_t) index].entryName;
    currentPresetIndex = index;
}

void PresetManager::loadDefaultPreset()
{
    setCurrentPresetName (defaultPresetName);
    currentPresetIndex = -1;
}

void PresetManager::loadPresetFromFile (const juce::File& file)
{
    // The file's name is in the tree already; the manager takes the same.
    if (! applyPresetFile (processorRef, file))
        return;

    currentPresetName = presetNameOf (file);
    currentPresetIndex = -1;
    updatePresetDirectory (file);
}

void PresetManager::savePresetToFile (const juce::File& file)
{
    // The copy carries the name current before the save.
    const auto target = withPresetExtension (file);

    if (! writePresetFile (processorRef.copyState(), target))
        return;

    setCurrentPresetName (presetNameOf (target));
    currentPresetIndex = -1;
    updatePresetDirectory (target);
}

void PresetManager::loadPresetNameFromState()
{
    const auto storedName = processorRef.getPresetName();
    currentPresetName = storedName.isNotEmpty() ? storedName : defaultPresetName;
    currentPresetIndex = -1;
}

bool applyFactoryPreset (NVZarvelAudioProcessor& processor, int index)
{
    if (index < 0 || index >= (int) kFactoryPresets.size())
        return false;

    const auto& preset = kFactoryPresets[(size_t) index];
    auto& apvts = processor.apvts;

    const std::pair<const juce::String*, float> plainValues[] = {
        { &gainID, preset.gainDb },
        { &ceilingID, preset.ceilingDb },
        { &lookaheadID, preset.lookaheadMs },
        { &attackID, preset.attackPercent },
        { &releaseID, preset.releasePercent },
        { &modeID, (float) preset.modeIndex },
    };

    for (const auto& [id, value] : plainValues)
    {
        auto* parameter = apvts.getParameter (*id);
        writeNormalised (*parameter, parameter->convertTo0to1 (value));
    }

    writeNormalised (*apvts.getParameter (truePeakID), preset.truePeakEnabled != 0 ? 1.0f : 0.0f);
    writeNormalised (*apvts.getParameter (airID), preset.airEnabled != 0 ? 1.0f : 0.0f);

    processor.setPresetName (preset.entryName);
    return true;
}
