#pragma once

#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
// Sets a parameter in its own unit, as a host or the window would.
inline void setParameter (NVZarvelAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float parameterValue (NVZarvelAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

inline juce::MemoryBlock chunkFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

inline void restoreXml (NVZarvelAudioProcessor& processor, const juce::String& xmlText)
{
    const auto block = chunkFromXml (xmlText);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock saveState (NVZarvelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (NVZarvelAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// The value of the "PARAM" child for id in the processor's tree, or an unset var.
inline juce::var treeValue (NVZarvelAudioProcessor& processor, const juce::String& id)
{
    const auto child = processor.apvts.state.getChildWithProperty ("id", id);
    return child.isValid() ? child.getProperty ("value") : juce::var();
}
} // namespace testing_support
