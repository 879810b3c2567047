#pragma once

#include <juce_core/juce_core.h>

// Identifiers and display names of the eight parameters; everything that names a parameter uses these.
extern const juce::String gainID, gainName;
extern const juce::String ceilingID, ceilingName;
extern const juce::String releaseID, releaseName;
extern const juce::String attackID, attackName;
extern const juce::String lookaheadID, lookaheadName;
extern const juce::String airID, airName;
extern const juce::String truePeakID, truePeakName;
extern const juce::String modeID, modeName;

// All eight, in the order of the parameter layout.
extern const juce::String* const allParameterIDs[8];

// The mode parameter's value is an index into this table.
extern const char* const kModeNames[5];
