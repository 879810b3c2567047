#pragma once

#include "engine/PluginProcessor.h"

// Restores the processor from a host state chunk kept in a file. Returns why it could not (the file is
// unreadable, or the processor would refuse the chunk and keep its defaults), or an empty string.
juce::String restoreStateFile (const juce::File& file, NVZarvelAudioProcessor& processor);
