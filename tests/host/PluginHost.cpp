/*
 * Loads a built plug-in bundle by path and runs audio through it offline, with helpers that make a
 * test sine and measure the result. A load picks the hosting format by name, asks it which
 * plug-ins the bundle holds and creates an instance of the first. The caller then passes that
 * instance to render, which prepares it, feeds it blocks, waits for its latency and releases it
 * again. Load failures come back as null with a text in error.
 */
#include "PluginHost.h"

namespace host
{
PluginHost::PluginHost()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const PluginLocation& location,
                                                             double sampleRate,
                                                             int blockSize,
                                                             juce::String& error)
{
    juce::AudioPluginFormat* format = nullptr;

    for (auto* candidate : formats.getFormats())
        if (candidate->getName() == location.format)
            format = candidate;

    if (format == nullptr)
    {
        error = "no hosting for the format " + location.format;
        return nullptr;
    }

    const juce::File bundle { location.bundle };

    if (! bundle.isDirectory())
    {
        error = "no bundle at " + location.bundle;
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;

    if (location.format == "LV2")
    {
        // lilv loads every bundle in the directories it is given; the artefact folder holds only ours.
        const auto folder = bundle.getParentDirectory().getFullPathName();

        // For LV2 the lookup below goes by URI, not by path, so the folder that holds the bundle
        // has to be loaded first. The list remembers each folder, so a later load from the same
        // place with this host skips the scan.
        if (! lv2FoldersLoaded.contains (folder))
        {
            format->searchPathsForPlugins (juce::FileSearchPath { folder }, false, false);
            lv2FoldersLoaded.add (folder);
        }

        format->findAllTypesForFile (found, location.lv2Uri);
    }
    else
    {
        format->findAllTypesForFile (found, bundle.getFullPathName());
    }

    if (found.isEmpty())
    {
        error = location.format + " found no plug-in in " + location.bundle;
        return nullptr;
    }

    // The descriptions belong to the local array and are deleted on return; if creation fails,
    // JUCE returns null and fills in the error itself.
    return formats.createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);
}

namespace
{
    // JUCE's VST3 host reads the latency just before it activates the plug-in, which sets its latency on
    // activation; the activated value comes back as the plug-in's restart request through the message
    // loop. So the loop runs here until the value moves, for at most a second (also when it never does).
    int latencyOnceSettled (juce::AudioPluginInstance& instance)
    {
        const auto before = instance.getLatencySamples();

        if (instance.getPluginDescription().pluginFormatName == "VST3")
            for (int i = 0; i < 100 && instance.getLatencySamples() == before; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return instance.getLatencySamples();
    }
} // namespace

RenderResult render (juce::AudioPluginInstance& instance,
                     const juce::AudioBuffer<float>& input,
                     double sampleRate,
                     int blockSize)
{
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    const auto channels = input.getNumChannels();
    const auto length = input.getNumSamples();
    // Wide enough for the input and for all the plug-in's channels: a mono input to a stereo
    // instance gets a two-channel block whose second channel stays silent.
    juce::AudioBuffer<float> block { juce::jmax (channels, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize };
    juce::MidiBuffer midi;

    RenderResult result;
    // Nothing is shifted to make up for latency: a plug-in that delays by n samples starts its
    // output n samples late, and the last n samples of the input are never heard.
    result.output.setSize (channels, length);

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be short: 24000 samples in blocks of 512 give 46 full blocks and one
        // of 448.
        const auto count = juce::jmin (blockSize, length - start);
        block.clear();

        for (int channel = 0; channel < channels; ++channel)
            block.copyFrom (channel, 0, input, channel, start, count);

        // Refers to the memory of block without copying it, so the plug-in sees exactly count
        // samples and its output lands in block, from where it is copied below.
        juce::AudioBuffer<float> view { block.getArrayOfWritePointers(), block.getNumChannels(), count };
        instance.processBlock (view, midi);
        // Drops events the plug-in may have written, which would otherwise go back in as input
        // with the next block.
        midi.clear();

        for (int channel = 0; channel < channels; ++channel)
            result.output.copyFrom (channel, start, block, channel, 0, count);
    }

    // Read before releaseResources, while the instance is still active.
    result.latencySamples = latencyOnceSettled (instance);
    instance.releaseResources();
    return result;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double frequency, float peakDb)
{
    juce::AudioBuffer<float> buffer { numChannels, numSamples };
    // Decibels to linear amplitude: -6 dB gives about 0.501 and 12 dB about 3.98.
    const auto amplitude = std::pow (10.0, (double) peakDb / 20.0);
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        // The phase is worked out from the index in double precision, so no rounding error builds
        // up over a long signal.
        const auto value = (float) (amplitude * std::sin (step * i));

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, value);
    }

    return buffer;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    // An empty buffer gives 0, the same as silence.
    float peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    return peak;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }

    return true;
}
} // namespace host
