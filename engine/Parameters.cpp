/*
 * Defines the strings that name each parameter and the two tables built on them; saved trees are
 * matched by ID, so changing one orphans its stored values.
 */
#include "engine/Parameters.h"

const juce::String gainID { "gain" }, gainName { "Gain" };
const juce::String ceilingID { "ceiling" }, ceilingName { "Ceiling" };
const juce::String releaseID { "release" }, releaseName { "Release" };
const juce::String attackID { "attack" }, attackName { "Attack" };
const juce::String lookaheadID { "lookahead" }, lookaheadName { "Lookahead" };
const juce::String airID { "air" }, airName { "Air" };
const juce::String truePeakID { "truePeak" }, truePeakName { "True Peak" };
const juce::String modeID { "mode" }, modeName { "Mode" };

const juce::String* const allParameterIDs[8] = { &gainID, &ceilingID, &releaseID, &attackID, &lookaheadID, &airID, &truePeakID, &modeID };

// limiterModeFor turns these positions into limiter modes, so the order matters: 0 to 4 become 1,
// 0, 5, 4 and 8.
const char* const kModeNames[5] = { "Modern", "Classic", "Warm", "Punch", "Loud" };
