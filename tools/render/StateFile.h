#pragma once

#include "engine/PluginProcessor.h"

// What the processor starts from: a host state chunk or a user preset file.

// Restores the processor from a host state chunk kept in a file. Returns why it could not (the file is
// unreadable, or the processor would refuse the chunk and keep its defaults), or an empty string.
juce::String restoreStateFile (const juce::File& file, NVZarvelAudioProcessor& processor);

// Applies a user preset file as the plug-in's window loads one. Returns why it could not, or an empty string.
juce::String applyPresetFileOption (const juce::File& file, NVZarvelAudioProcessor& processor);
