#pragma once

#include <juce_data_structures/juce_data_structures.h>

class NVZarvelAudioProcessor;

// User preset files: the parameter tree as an XML text file with the extension ".zrv". Such a file may
// come from anywhere, so it is read as text and parsed only through parseUntrustedXml.

// True when the file's name ends in ".zrv", in any case.
bool hasPresetExtension (const juce::File& file);

// The chosen file with ".zrv" added unless its name already ends so: "Vocal 1.5" gives "Vocal 1.5.zrv".
juce::File withPresetExtension (const juce::File& chosen);

// The preset name a file gives: its name without the extension.
juce::String presetNameOf (const juce::File& file);

// The tree the file holds, or an invalid tree when it is refused: not named ".zrv", not a file, larger
// than the XML guard accepts (refused before it is read), unreadable, or refused by parseUntrustedXml.
juce::ValueTree readPresetFile (const juce::File& file);

// Replaces the processor's tree from the file and names the preset after the file. False, with nothing
// changed, when the file is refused, its root is not a parameter tree, or a parameter's value in it is
// not a finite number.
bool applyPresetFile (NVZarvelAudioProcessor& processor, const juce::File& file);

// Writes the tree through a temporary file that then replaces the target; false, with the target as it
// was and no temporary file left, when that fails.
bool writePresetFile (const juce::ValueTree& tree, const juce::File& file);
