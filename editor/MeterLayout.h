#pragma once

#include "editor/PerspectiveCamera.h"
#include "editor/VUMeterBar.h"

#include <array>

/** What the window needs to know of one of its seven meter bars: where it draws it (design units of
    the 960 x 540 layout, handed to paintPerspective unscaled) and how it sets the bar up.

    resources/artgen/layout.py holds the same rectangles for the artwork's meter windows and scales; a
    test checks that the two agree.
*/
struct MeterBarPlacement
{
    float x, y, width;
    float minDb, maxDb;
    juce::uint32 colour; // ARGB
    bool inverted;
    float readoutOffsetDb;
    float readingShiftDb; // added to the processor's reading before setLevel
};

constexpr float kMeterBarHeight = 343.75f;
constexpr float kMeterBarAngle = 0.0f;

/** Bars 0 to 6: RMS left and right, true peak left and right, gain reduction on two bars (the positive
    reduction shifted down 30 dB fills the inverted bar from the top), short-term loudness.
*/
constexpr std::array<MeterBarPlacement, 7> kMeterBars { {
    { 106.575f, 128.875f, 12.5f, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f },
    { 121.925f, 128.875f, 12.5f, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f },
    { 152.275f, 128.875f, 12.5f, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f },
    { 167.625f, 128.875f, 12.5f, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f },
    { 779.875f, 97.625f, 12.5f, -30.0f, 0.0f, 0xffffffff, true, 30.0f, -30.0f },
    { 795.225f, 97.625f, 12.5f, -30.0f, 0.0f, 0xffffffff, true, 30.0f, -30.0f },
    { 825.575f, 128.875f, 27.85f, -30.0f, 0.0f, 0xff0cc0df, false, 0.0f, 0.0f },
} };

/** Sets a bar's range, colour, direction and readout offset, with level and peak at the floor. */
void configureMeterBar (VUMeterBar& bar, const MeterBarPlacement& placement);

/** Draws a configured bar where the window draws it. */
void paintMeterBar (juce::Graphics& g, const VUMeterBar& bar, const PerspectiveCamera& camera, const MeterBarPlacement& placement);

/** The camera for a window of this size: the design scaled by min(width / 960, height / 540), centred,
    with unrounded offsets.
*/
PerspectiveCamera meterCameraFor (float windowWidth, float windowHeight);
