#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{
// Where a build of the plug-in is, as CMake hands it over.
struct PluginLocation
{
    juce::String format; // "VST3" or "LV2"
    juce::String bundle; // the .vst3 or .lv2 bundle directory
    juce::String lv2Uri; // LV2 only: the plug-in's URI inside the bundle
};

// JUCE's own plug-in hosting with the VST3 and LV2 formats; loads the built bundles by path, never from a
// system folder. Lives on the message thread.
class PluginHost
{
public:
    PluginHost();

    // The first plug-in found at the location, or null with the reason in error.
    std::unique_ptr<juce::AudioPluginInstance> load (const PluginLocation& location,
                                                     double sampleRate,
                                                     int blockSize,
                                                     juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
    juce::StringArray lv2FoldersLoaded;
};

struct RenderResult
{
    juce::AudioBuffer<float> output;
    int latencySamples = 0; // what the instance reports after it has processed
};

// Prepares the instance for the rate and block size and pushes the input through it block by block, as a
// host's render loop does; the output has the input's channel count and length.
RenderResult render (juce::AudioPluginInstance& instance,
                     const juce::AudioBuffer<float>& input,
                     double sampleRate,
                     int blockSize);

// A sine of the given peak level in dBFS on every channel (above 0 dBFS when asked: floats do not clip).
juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double frequency, float peakDb);

float peakOf (const juce::AudioBuffer<float>& buffer);
bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace host
