#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Replaces the parameter tree with a restored one (host chunk or preset file), with two repairs over what
// the framework does on its own: a "value" that is not a finite number is dropped before it can reach a
// parameter (the parameter then takes its default), and a child the framework appends for a parameter the
// restored tree lacked is given the parameter's current value, so the next save does not lose it.
void restoreParameterTree (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& restored);

// True when every child whose "id" names a parameter holds a finite number as its "value", or no "value".
bool hasOnlyFiniteValues (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& tree);

// True when the var holds a finite number, or text that is exactly one.
bool isFiniteNumber (const juce::var& value);
