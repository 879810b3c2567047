#include "presets/PresetFile.h"

#include "engine/ParameterState.h"
#include "engine/PluginProcessor.h"
#include "engine/XmlGuard.h"

namespace
{
const juce::String presetExtension { ".zrv" };
} // namespace

bool hasPresetExtension (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (presetExtension);
}

juce::File withPresetExtension (const juce::File& chosen)
{
    // The whole chosen name stays: what follows a dot in it may be part of the name.
    return hasPresetExtension (chosen) ? chosen : chosen.getSiblingFile (chosen.getFileName() + presetExtension);
}

juce::String presetNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

juce::ValueTree readPresetFile (const juce::File& file)
{
    if (! hasPresetExtension (file) || ! file.existsAsFile() || file.getSize() > maxUntrustedXmlBytes)
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    // A file that grew since, or a device that reports no size, stops one byte past the limit.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, maxUntrustedXmlBytes + 1);

    const auto xml = parseUntrustedXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

bool applyPresetFile (NVZarvelAudioProcessor& processor, const juce::File& file)
{
    auto tree = readPresetFile (file);

    // One value the file cannot give is reason enough to take none of them.
    if (! tree.isValid() || ! hasOnlyFiniteValues (processor.apvts, tree))
        return false;

    // Named before it is installed, so that nobody ever sees the name the file carried.
    tree.setProperty ("presetName", presetNameOf (file), nullptr);
    return processor.restoreState (tree);
}

bool writePresetFile (const juce::ValueTree& tree, const juce::File& file)
{
    const auto xml = tree.createXml();
    return xml != nullptr && xml->writeTo (file);
}
