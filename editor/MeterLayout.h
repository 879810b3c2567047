#pragma once

#include "editor/PerspectiveCamera.h"
#include "editor/VUMeterBar.h"

#include "ArtLayout.h"

#include <array>
#include <iterator>

/** What the window needs to know of one of its seven meter bars: where it draws it (design units of
    the 960 x 540 layout, handed to paintPerspective unscaled) and how it sets the bar up. The bars'
    rectangles come from the artwork's layout, which drew the meter windows and scales around them.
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

constexpr float kMeterBarHeight = artlayout::meterBarHeight;
constexpr float kMeterBarAngle = 0.0f;

namespace detail
{
constexpr MeterBarPlacement placeMeterBar (int bar, float minDb, float maxDb, juce::uint32 colour, bool inverted, float readoutOffsetDb, float readingShiftDb)
{
    const auto& b = artlayout::meterBars[bar];
    return { b.x, b.y, b.width, minDb, maxDb, colour, inverted, readoutOffsetDb, readingShiftDb };
}
} // namespace detail

/** Bars 0 to 6: RMS left and right, true peak left and right, gain reduction on two bars (the positive
    reduction shifted down 30 dB fills the inverted bar from the top), short-term loudness.
*/
constexpr std::array<MeterBarPlacement, 7> kMeterBars { {
    detail::placeMeterBar (0, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f),
    detail::placeMeterBar (1, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f),
    detail::placeMeterBar (2, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f),
    detail::placeMeterBar (3, -30.0f, 6.0f, 0xffffffff, false, 0.0f, 0.0f),
    detail::placeMeterBar (4, -30.0f, 0.0f, 0xffffffff, true, 30.0f, -30.0f),
    detail::placeMeterBar (5, -30.0f, 0.0f, 0xffffffff, true, 30.0f, -30.0f),
    detail::placeMeterBar (6, -30.0f, 0.0f, 0xff0cc0df, false, 0.0f, 0.0f),
} };
static_assert (std::size (artlayout::meterBars) == 7, "the artwork has a window for each of the seven bars");

/** Sets a bar's range, colour, direction and readout offset, with level and peak at the floor. */
void configureMeterBar (VUMeterBar& bar, const MeterBarPlacement& placement);

/** Draws a configured bar where the window draws it. */
void paintMeterBar (juce::Graphics& g, const VUMeterBar& bar, const PerspectiveCamera& camera, const MeterBarPlacement& placement);

/** The camera for a window of this size: the design scaled by min(width / 960, height / 540), centred,
    with unrounded offsets.
*/
PerspectiveCamera meterCameraFor (float windowWidth, float windowHeight);
