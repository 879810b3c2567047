#include "StateFile.h"

#include "engine/StateChunk.h"
#include "engine/XmlGuard.h"
#include "presets/PresetFile.h"

namespace
{
// Far above any chunk the processor accepts, whose text is limited to a few tens of KiB; a device such
// as /dev/zero stops here too.
constexpr int maxStateFileBytes = 1 << 20;
} // namespace

juce::String restoreStateFile (const juce::File& file, NVZarvelAudioProcessor& processor)
{
    const auto path = file.getFullPathName();
    juce::FileInputStream in (file);
    if (! file.existsAsFile() || ! in.openedOk())
        return "cannot read the state file: " + path;

    juce::MemoryBlock chunk;
    in.readIntoMemoryBlock (chunk, maxStateFileBytes + 1);
    if (chunk.getSize() > (size_t) maxStateFileBytes)
        return "the state was refused: " + path + " is larger than 1 MiB";

    // The processor's own reading of a chunk, so what it refuses (and would quietly ignore) is refused here.
    const auto xml = readStateChunk (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr || ! processor.restoreState (juce::ValueTree::fromXml (*xml)))
        return "the state was refused: " + path + " is not a state chunk of this plug-in";

    return {};
}

juce::String applyPresetFileOption (const juce::File& file, NVZarvelAudioProcessor& processor)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile() || ! juce::FileInputStream (file).openedOk())
        return "cannot read the preset file: " + path;
    if (! hasPresetExtension (file))
        return "the preset was refused: " + path + " does not end in .zrv";
    if (file.getSize() > maxUntrustedXmlBytes)
        return "the preset was refused: " + path + " is larger than " + juce::String (maxUntrustedXmlBytes / 1024) + " KiB";
    if (! applyPresetFile (processor, file))
        return "the preset was refused: " + path + " is not a preset of this plug-in";
    return {};
}
