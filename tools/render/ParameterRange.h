#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Why `value` (in the parameter's own unit, typed as `text`) cannot be given to the parameter, or an empty
// string when it can. The bounds are the parameter's own range: a switch takes exactly 0 or 1, a choice a
// whole index, anything else a value from the range's start to its end.
juce::String checkParameterValue (const juce::RangedAudioParameter& parameter, double value, const juce::String& text);
