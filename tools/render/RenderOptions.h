#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

struct ParameterSetting
{
    juce::String id;
    double value = 0.0;
    juce::String text; // as typed, for messages
};

struct RenderOptions
{
    juce::File input, output, state, preset;
    int factoryPreset = 0; // its number in the window's list, 1 to 250; 0 for none
    int blockSize = 512;
    int bitDepth = 32;
    std::vector<ParameterSetting> settings;
};

// Parses the command line; on a mistake returns nothing and sets `error` to a one-line message.
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

// Parses a whole number or a finite decimal, nothing else.
std::optional<double> parseNumber (const juce::String& text);
