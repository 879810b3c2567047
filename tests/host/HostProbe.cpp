// Loads the built plug-in in JUCE's offline host and prints what the host scripts compare their own hosts
// against: "latency N" (samples, as the instance reports it after processing), "peak X" (dBFS of the output
// for a sine at the given input level) and "finite yes|no" (no NaN or infinite sample in it).
//
//   zarvel_host_probe --format VST3|LV2 --bundle DIR [--lv2-uri URI] [--rate 48000] [--block 256] [--level-db -6]

#include "PluginHost.h"

#include <iostream>

namespace
{
juce::String option (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const host::PluginLocation location { option (args, "--format", {}), option (args, "--bundle", {}), option (args, "--lv2-uri", {}) };
    const auto sampleRate = option (args, "--rate", "48000").getDoubleValue();
    const auto blockSize = option (args, "--block", "256").getIntValue();
    const auto levelDb = option (args, "--level-db", "-6").getFloatValue();

    if (location.format.isEmpty() || location.bundle.isEmpty() || sampleRate <= 0.0 || blockSize <= 0)
    {
        std::cerr << "usage: zarvel_host_probe --format VST3|LV2 --bundle DIR [--lv2-uri URI] [--rate R] [--block N] [--level-db DB]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInit;
    host::PluginHost pluginHost;
    juce::String error;
    auto instance = pluginHost.load (location, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::cerr << "zarvel_host_probe: " << error << "\n";
        return 1;
    }

    const auto input = host::makeSine (2, (int) sampleRate / 2, sampleRate, 997.0, levelDb);
    const auto result = host::render (*instance, input, sampleRate, blockSize);
    instance.reset();

    std::cout << "latency " << result.latencySamples << "\n"
              << "peak " << juce::Decibels::gainToDecibels (host::peakOf (result.output), -200.0f) << "\n"
              << "finite " << (host::allFinite (result.output) ? "yes" : "no") << "\n";
    return 0;
}
