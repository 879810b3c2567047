/*
 * Checks how a meter bar's level and peak move from reading to reading, and which pixels its
 * perspective and flat painting light. Time passes only through calls to setLevel: one call is one
 * tick, and no clock takes part. Many painting tests write levelDb or peakDb directly instead,
 * which shows the fill or the marker with its readout alone. They then compare the lit pixels with
 * positions worked out from the design's constants, through designedScreenPoint and designYAt or
 * as written numbers, so an error in the camera's projection cannot hide in the expected values.
 */
#include "editor/MeterLayout.h"
#include "editor/VUMeterBar.h"
#include "editor_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace editor_pixels;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// Indices into kMeterBars, one for each kind of setup: upright from -30 to 6 dB, inverted from -30
// to 0 with shifted readings, and upright from -30 to 0.
constexpr int rmsBar = 0, reductionBar = 4, loudnessBar = 6;

void configure (VUMeterBar& bar, int index)
{
    configureMeterBar (bar, kMeterBars[(size_t) index]);
}

// Where the window's camera puts a design point at angle 0, as the design states it.
juce::Point<float> designedScreenPoint (const PerspectiveCamera& camera, float xd, float yd)
{
    // Pixels per design unit, taken from the fitted viewport and not from the window. Points
    // spread by 1.03213 around the design's centre and sit 8.61605 units lower: at 960 x 540 the
    // design point (480, 270) lands at (480, 278.616).
    const auto s = camera.viewportWidth / 960.0f;
    return { camera.offsetX + 480.0f * s + 1.03213f * s * (xd - 480.0f),
             camera.offsetY + 270.0f * s + 1.03213f * s * (yd - 270.0f) + 8.61605f * s };
}

// Design y of a bar's point at a fraction of its usable length, from its fixed end.
float designYAt (const MeterBarPlacement& p, float fraction)
{
    // The usable nine tenths are centred on the bar's height, so turning a bar over leaves them in
    // place and moves only the reserved strip, which continues past the fixed end. A height of
    // 343.75 gives a usable length of 309.375, or 319.31 pixels at the design size.
    const auto centre = p.y + kMeterBarHeight / 2.0f, usable = 0.9f * kMeterBarHeight;
    return p.inverted ? centre - usable / 2.0f + fraction * usable : centre + usable / 2.0f - fraction * usable;
}

struct WindowSize
{
    int width, height;
    float scale;
};

// The readout test uses one index for this array and for ReadoutCase::fontHeight, so both must
// keep the same order and the same count of four.
const WindowSize windowSizes[] = { { 480, 270, 0.5f }, { 960, 540, 1.0f }, { 1920, 1080, 2.0f }, { 3840, 2160, 4.0f } };
} // namespace

//==============================================================================
TEST (VUMeterBar, StartsWithItsConstructorValues)
{
    VUMeterBar bar;
    EXPECT_EQ (bar.minDb, -60.0f);
    EXPECT_EQ (bar.maxDb, 0.0f);
    EXPECT_EQ (bar.levelDb, -60.0f);
    EXPECT_EQ (bar.barColour, juce::Colour (0xff008000));
    EXPECT_FALSE (bar.inverted);
    EXPECT_EQ (bar.peakDb, -60.0f);
    EXPECT_EQ (bar.holdCounter, 0);
    EXPECT_EQ (bar.holdTicks, 60);
    // The ballistics tests count with the 60 ticks, 0.2 dB and 0.5 dB asserted here; a changed
    // default moves their expected ticks as well.
    EXPECT_FLOAT_EQ (bar.peakDecayDb, 0.2f);
    EXPECT_FLOAT_EQ (bar.releaseDb, 0.5f);
    EXPECT_EQ (bar.readoutOffsetDb, 0.0f);
    EXPECT_FLOAT_EQ (bar.reservedFraction, 0.1f);
}

TEST (VUMeterBar, BallisticsOfOneReadingAfterAnother)
{
    // Each case starts with a fresh bar at its floor. Readings are limited to the bar's range, a
    // higher one is taken at once, a lower one lets the level fall by 0.5 dB, and the counter
    // grows on ticks that end with the level under the peak. For 0, -10, -0.25 the level goes 0,
    // -0.5, -0.25 while the peak stays at 0 and two ticks are counted.
    const struct
    {
        const char* what;
        int bar;
        std::vector<float> readings;
        float level, peak;
        int holdCounter;
    } cases[] = {
        { "above the maximum fills the bar", rmsBar, { 20.0f }, 6.0f, 6.0f, 0 },
        { "plus infinity counts as the maximum", rmsBar, { inf }, 6.0f, 6.0f, 0 },
        { "minus infinity counts as the minimum", rmsBar, { -inf }, -30.0f, -30.0f, 0 },
        { "below the minimum from the floor", rmsBar, { -100.0f }, -30.0f, -30.0f, 0 },
        { "below the minimum falls 0.5 dB under a held peak", rmsBar, { -10.0f, -100.0f }, -10.5f, -10.0f, 1 },
        { "NaN falls like a lower reading", rmsBar, { -10.0f, notANumber }, -10.5f, -10.0f, 1 },
        { "NaN at the floor stays there", rmsBar, { notANumber, notANumber }, -30.0f, -30.0f, 0 },
        { "a rise is immediate", rmsBar, { -20.0f, -5.0f }, -5.0f, -5.0f, 0 },
        { "a reading above the falling level lifts it at once", rmsBar, { 0.0f, -10.0f, -0.25f }, -0.25f, 0.0f, 2 },
        { "reaching the held peak restarts the hold", rmsBar, { 0.0f, -10.0f, -10.0f, 0.0f }, 0.0f, 0.0f, 0 },
        { "the fall stops at the floor", rmsBar, { -29.8f, -40.0f }, -30.0f, -29.8f, 1 },
        { "3 dB of gain reduction fills the inverted bar a tenth", reductionBar, { 3.0f - 30.0f }, -27.0f, -27.0f, 0 },
        { "no gain reduction leaves the inverted bar at its floor", reductionBar, { 0.0f - 30.0f }, -30.0f, -30.0f, 0 },
        { "more than 30 dB of reduction fills it", reductionBar, { 35.0f - 30.0f }, 0.0f, 0.0f, 0 },
        { "loudness above 0 LUFS fills its bar", loudnessBar, { 2.0f }, 0.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        VUMeterBar bar;
        configure (bar, c.bar);
        for (auto reading : c.readings)
            bar.setLevel (reading);

        EXPECT_FLOAT_EQ (bar.levelDb, c.level) << c.what;
        EXPECT_FLOAT_EQ (bar.peakDb, c.peak) << c.what;
        // Only the counter can show a restarted hold: after 0, -10, -10, 0 level and peak are both
        // 0 whether or not the hold began again.
        EXPECT_EQ (bar.holdCounter, c.holdCounter) << c.what;
    }
}

TEST (VUMeterBar, FullBarThenSilenceFallsAndReleasesThePeakOnTime)
{
    VUMeterBar bar;
    configure (bar, rmsBar);
    // Puts level and peak at 6 dB with the hold at 0, so tick 1 of the loop is the first one after
    // the peak was set.
    bar.setLevel (6.0f);

    // -1 means not seen yet, so each variable keeps the first tick of its event, and an event that
    // fails to happen is reported by the checks after the loop.
    int levelAtFloor = -1, peakFirstFalls = -1, peakAtFloor = -1;
    for (int tick = 1; tick <= 300; ++tick)
    {
        const auto peakBefore = bar.peakDb;
        bar.setLevel (-inf);

        if (levelAtFloor < 0 && bar.levelDb == -30.0f)
            levelAtFloor = tick;
        if (peakFirstFalls < 0 && bar.peakDb < peakBefore)
            peakFirstFalls = tick;
        // The 0.2 dB steps round in float, but the fall stops at the floor, so the peak ends on
        // exactly -30 and a plain comparison finds the tick.
        if (peakAtFloor < 0 && bar.peakDb == -30.0f)
            peakAtFloor = tick;

        if (tick == 60)
        {
            EXPECT_EQ (bar.peakDb, 6.0f) << "held for the 60 ticks after it was set";
        }
        if (tick == 61)
        {
            EXPECT_FLOAT_EQ (bar.peakDb, 5.8f);
        }
        if (tick == 71)
        {
            EXPECT_EQ (bar.levelDb, -29.5f);
        }
    }

    // Both fall 36 dB. At 0.5 dB a tick the level needs 72 ticks and stands at 6 - 35.5 = -29.5
    // after 71. The peak holds for 60 ticks and then needs 36 / 0.2 = 180 more, which makes 240.
    EXPECT_EQ (levelAtFloor, 72);
    EXPECT_EQ (peakFirstFalls, 61);
    EXPECT_EQ (peakAtFloor, 240);
    EXPECT_EQ (bar.levelDb, -30.0f);
    EXPECT_EQ (bar.peakDb, -30.0f);
}

//==============================================================================
TEST (VUMeterBarPainting, SilenceAndNoGainReductionLightNothing)
{
    for (const auto& size : { windowSizes[1], windowSizes[3] })
    {
        const auto camera = meterCameraFor ((float) size.width, (float) size.height);
        std::array<VUMeterBar, 7> bars;
        for (int i = 0; i < 7; ++i)
        {
            configure (bars[(size_t) i], i);
            // What the window feeds at silence: minus infinity, and 0 dB of reduction shifted down.
            const auto reading = kMeterBars[(size_t) i].readingShiftDb != 0.0f ? kMeterBars[(size_t) i].readingShiftDb : -inf;
            for (int tick = 0; tick < 3; ++tick)
                bars[(size_t) i].setLevel (reading);
        }

        const auto image = painted (size.width, size.height, [&] (juce::Graphics& g)
                                    {
            for (int i = 0; i < 7; ++i)
                paintMeterBar (g, bars[(size_t) i], camera, kMeterBars[(size_t) i]); });

        // An empty result covers the reserved strip, the marker and the readout too: with level
        // and peak at the floor none of them may light.
        EXPECT_TRUE (litBounds (image).isEmpty()) << size.width << " x " << size.height << ": " << litBounds (image).toString();
    }
}

TEST (VUMeterBarPainting, AFullBarLightsOnlyInsideItsQuad)
{
    const auto camera = meterCameraFor (960.0f, 540.0f);

    // Bar 0 spans x 94.58 to 107.48, its usable length y 150.70 to 470.01 and its base strip to 505.49;
    // the inverted gain-reduction bar 4 has its strip above: 82.96 to 118.44, usable to 437.76.
    const struct
    {
        int bar;
        // The whole pixels that the quad touches: x 94.58 to 107.48 widens to columns 94 to 107,
        // hence a width of 14, and y 150.70 to 505.49 to rows 150 to 505, hence a height of 356.
        juce::Rectangle<int> litPixels;
    } cases[] = {
        { rmsBar, { 94, 150, 14, 356 } },
        { reductionBar, { 789, 82, 14, 356 } },
    };

    for (const auto& c : cases)
    {
        VUMeterBar bar;
        configure (bar, c.bar);
        bar.levelDb = bar.maxDb; // no marker: the peak stays at the floor

        const auto image = painted (960, 540, [&] (juce::Graphics& g)
                                    { paintMeterBar (g, bar, camera, kMeterBars[(size_t) c.bar]); });

        EXPECT_EQ (litBounds (image), c.litPixels) << "bar " << c.bar;

        // Both edges are bright along the whole length, strip included.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // The scan stays one pixel inside the lit bounds because the outermost pixels are covered
        // only in part, column 94 by 0.42 and column 107 by 0.48. On bar 0 it reads columns 95 and
        // 106.
        int dimEdgePixels = 0;
        for (int y = c.litPixels.getY() + 1; y < c.litPixels.getBottom() - 1; ++y)
            for (auto x : { c.litPixels.getX() + 1, c.litPixels.getRight() - 2 })
                dimEdgePixels += pixels.getPixelColour (x, y).getAlpha() < 160 ? 1 : 0;
        EXPECT_EQ (dimEdgePixels, 0) << "bar " << c.bar;
    }
}

TEST (VUMeterBarPainting, WorkedGeometryAtTheDesignSize)
{
    const auto camera = meterCameraFor (960.0f, 540.0f);
    EXPECT_FLOAT_EQ (camera.focalLength, 1333.3334f);
    // At eight times the size an edge is known to an eighth of a pixel, and the tolerance allows
    // for that plus rounding. Lengths get twice as much, since both of their ends can be off.
    constexpr float zoom = 8.0f, within = 1.0f / zoom + 0.01f;

    // Gives the lit edges in window coordinates by dividing the enlarged picture by zoom and
    // adding the region's corner. The region must hold the whole bar; otherwise the edges found
    // would be those of the region.
    const auto litEdges = [&] (const VUMeterBar& bar, juce::Rectangle<float> region, float x, float y, float w, float h)
    {
        const auto image = paintedZoomed (region, zoom, [&] (juce::Graphics& g)
                                          { bar.paintPerspective (g, camera, x, y, w, h, 0.0f); });
        return litBounds (image).toFloat() / zoom + region.getPosition();
    };

    VUMeterBar bar;
    configure (bar, rmsBar);
    bar.levelDb = bar.maxDb;
    const auto& p = kMeterBars[rmsBar];
    const auto upright = litEdges (bar, { 90.0f, 110.0f, 22.0f, 400.0f }, p.x, p.y, p.width, kMeterBarHeight);
    EXPECT_NEAR (upright.getX(), 94.58f, within);
    EXPECT_NEAR (upright.getRight(), 107.48f, within);
    EXPECT_NEAR (upright.getY(), 150.70f, within);
    EXPECT_NEAR (upright.getBottom(), 505.49f, within);

    // Turned over, the same bar's usable length ends at 470.01 and its strip lies on top.
    bar.inverted = true;
    const auto turnedOver = litEdges (bar, { 90.0f, 110.0f, 22.0f, 400.0f }, p.x, p.y, p.width, kMeterBarHeight);
    EXPECT_NEAR (turnedOver.getBottom(), 470.01f, within);
    // The strip is 34.375 design units or 35.48 pixels long, so the top moves to 115.22, still
    // inside the region that begins at 110.
    EXPECT_NEAR (turnedOver.getY(), 150.70f - 0.1f * 343.75f * 1.03213f, within);

    // A bar without a strip centred on the design's centre is centred on (480, 278.616).
    VUMeterBar centred;
    // The default maxDb of 0 makes a level of 0 a full bar, and a peak equal to minDb shows no
    // marker. With nothing reserved, the usable length is the whole height.
    centred.minDb = -30.0f;
    centred.levelDb = 0.0f;
    centred.peakDb = -30.0f;
    centred.reservedFraction = 0.0f;
    // The box is centred on 473.75 + 6.25 = 480 and 220 + 50 = 270, the design's centre, and its
    // height of 100 becomes 103.213 pixels.
    const auto middle = litEdges (centred, { 460.0f, 220.0f, 40.0f, 120.0f }, 473.75f, 220.0f, 12.5f, 100.0f);
    EXPECT_NEAR (middle.getCentreX(), 480.0f, within);
    EXPECT_NEAR (middle.getCentreY(), 278.616f, within);
    EXPECT_NEAR (middle.getHeight(), 103.213f, 2.0f * within);

    // A quarter turn lays it across.
    const auto image = paintedZoomed ({ 420.0f, 260.0f, 120.0f, 40.0f }, zoom, [&] (juce::Graphics& g)
                                      { centred.paintPerspective (g, camera, 473.75f, 220.0f, 12.5f, 100.0f, 90.0f); });
    // Width and height change places while the centre stays where it was.
    const auto across = litBounds (image).toFloat() / zoom + juce::Point<float> (420.0f, 260.0f);
    EXPECT_NEAR (across.getWidth(), 103.213f, 2.0f * within);
    EXPECT_NEAR (across.getHeight(), 12.5f * 1.03213f, 2.0f * within);
    EXPECT_NEAR (across.getCentreX(), 480.0f, within);
    EXPECT_NEAR (across.getCentreY(), 278.616f, within);
}

TEST (VUMeterBarPainting, FollowsTheCameraOfEveryWindowSize)
{
    const struct
    {
        // Besides 16:9 windows there are wider and taller ones: 2000 x 1080 leaves 40 pixels at
        // each side, and 1200 x 1200 leaves 262.5 above and below a viewport of 1200 x 675.
        int width, height;
    } windows[] = { { 480, 270 }, { 2000, 1080 }, { 961, 541 }, { 3840, 2160 }, { 1200, 1200 } };

    VUMeterBar centred;
    centred.minDb = -30.0f;
    centred.levelDb = 0.0f;
    centred.peakDb = -30.0f;
    centred.reservedFraction = 0.0f;

    for (const auto& w : windows)
    {
        const auto camera = meterCameraFor ((float) w.width, (float) w.height);
        const auto s = camera.viewportWidth / 960.0f;
        const auto expected = designedScreenPoint (camera, 480.0f, 270.0f);
        // The region grows with s so that the bar keeps its margin, a half height of 51.6 units
        // within 60 and a half width of 6.45 within 10. For 1200 x 1200, s is 1.25 and the
        // expected centre is (600, 262.5 + 337.5 + 10.77 = 610.77).
        const juce::Rectangle<float> region (expected.x - 10.0f * s, expected.y - 60.0f * s, 20.0f * s, 120.0f * s);
        constexpr float zoom = 4.0f;
        const auto image = paintedZoomed (region, zoom, [&] (juce::Graphics& g)
                                          { centred.paintPerspective (g, camera, 473.75f, 220.0f, 12.5f, 100.0f, 0.0f); });
        const auto lit = litBounds (image).toFloat() / zoom + region.getPosition();

        EXPECT_NEAR (lit.getCentreX(), expected.x, 0.3f) << w.width << " x " << w.height;
        EXPECT_NEAR (lit.getCentreY(), expected.y, 0.3f) << w.width << " x " << w.height;
        EXPECT_NEAR (lit.getHeight(), 103.213f * s, 0.6f) << w.width << " x " << w.height;
    }
}

TEST (VUMeterBarPainting, ThePeakLineLiesAtTheHeldPeak)
{
    const auto camera = meterCameraFor (960.0f, 540.0f);
    const auto& p = kMeterBars[rmsBar];

    for (auto peak : { 6.0f, 0.0f, -12.0f, -24.0f, -29.0f })
    {
        VUMeterBar bar;
        configure (bar, rmsBar);
        bar.peakDb = peak; // level at the floor: only the marker and its readout

        const auto image = painted (960, 540, [&] (juce::Graphics& g)
                                    { paintMeterBar (g, bar, camera, kMeterBars[rmsBar]); });
        // A peak of -12 dB lies 18 of 36 dB above the floor, so its line belongs at half the
        // usable length, y 310.36.
        const auto expectedY = designedScreenPoint (camera, p.x, designYAt (p, (peak + 30.0f) / 36.0f)).y;
        const auto row = (int) expectedY;

        // Column 95 lies inside the bar and outside the readout, which is narrower than the bar.
        EXPECT_NEAR (alphaCentreRow (image, 95, row - 4, row + 4), expectedY, 0.15f) << "peak " << peak;
        // Rows 12 to 4 above the line and 3 to 22 below it must be empty in this column, so
        // neither a fill nor a second line is drawn near it.
        EXPECT_TRUE (litBounds (image, { 95, row - 12, 1, 9 }).isEmpty()) << "peak " << peak;
        EXPECT_TRUE (litBounds (image, { 95, row + 3, 1, 20 }).isEmpty()) << "peak " << peak;
        EXPECT_EQ (litBounds (image, { 0, row - 1, 960, 3 }).getX(), 94) << "the line spans the bar";
        EXPECT_EQ (litBounds (image, { 0, row - 1, 960, 3 }).getRight(), 108) << "the line spans the bar";
    }
}

TEST (VUMeterBarPainting, TheInvertedBarFillsFromItsTopAndReadsTheReduction)
{
    const auto camera = meterCameraFor (960.0f, 540.0f);
    const auto& p = kMeterBars[reductionBar];
    const auto yAt = [&] (float fraction)
    { return designedScreenPoint (camera, p.x, designYAt (p, fraction)).y; };

    // 15 dB of reduction: lit from the top of the strip down to the middle of the usable length.
    VUMeterBar bar;
    configure (bar, reductionBar);
    bar.levelDb = 15.0f - 30.0f;
    const auto filled = painted (960, 540, [&] (juce::Graphics& g)
                                 { paintMeterBar (g, bar, camera, p); });
    const auto lit = litBounds (filled);
    // The strip starts at 82.96 and half the usable length ends at 278.10, so the lit rows run
    // from 82 to 278; getBottom is one past the last row.
    EXPECT_EQ (lit.getY(), (int) std::floor (yAt (0.0f) - 0.1f * 343.75f * 1.03213f));
    EXPECT_EQ (lit.getBottom(), (int) std::ceil (yAt (0.5f)));

    // A held reduction of 3 dB: the marker a tenth down, the readout "3.00" below it.
    VUMeterBar held;
    configure (held, reductionBar);
    held.setLevel (3.0f - 30.0f);
    // setLevel raised level and peak together. Lowering the level by hand afterwards removes the
    // fill and leaves the marker and its readout.
    held.levelDb = held.minDb;
    const auto image = painted (960, 540, [&] (juce::Graphics& g)
                                { paintMeterBar (g, held, camera, p); });
    const auto markerY = yAt (0.1f);
    const auto px = designedScreenPoint (camera, p.x + p.width / 2.0f, 0.0f).x;
    EXPECT_NEAR (alphaCentreRow (image, 790, (int) markerY - 4, (int) markerY + 4), markerY, 0.15f);

    const auto text = litBounds (image, juce::Rectangle<float> (px - 10.0f, markerY + 3.0f, 20.0f, 60.0f).toNearestInt());
    EXPECT_TRUE (litBounds (image, juce::Rectangle<float> (0.0f, 0.0f, 960.0f, markerY - 3.0f).toNearestInt()).isEmpty()) << "nothing above the marker";
    // The readout is painted a quarter turn round, so the length of the text appears as the height
    // of its ink. Its centre lies two font heights, 18.75 pixels, from the marker.
    EXPECT_NEAR ((float) text.getHeight(), inkWidth ("3.00", juce::Font (9.375f)), 1.5f);
    EXPECT_NEAR ((float) text.getCentreY(), markerY + 2.0f * 9.375f, 1.0f);
}

//==============================================================================
namespace
{
struct ReadoutCase
{
    int bar;
    // The height grows with the scale but not below 6: 9.375 becomes 18.75 and 37.5, while half of
    // it, 4.69, is raised to 6. The loudness bar's 20.8875 halves to 10.44375 and needs no
    // raising.
    float fontHeight[4]; // at layout scales 0.5, 1, 2 and 4
    std::vector<std::pair<juce::String, float>> readouts; // besides the widest one: text and peak
};

// The widest readout a bar can show, with the peak that shows it: every peak above the floor on a
// 0.01 dB grid, and the one just above the floor, which reads as the floor.
std::pair<juce::String, float> widestReadout (const VUMeterBar& bar, const juce::Font& font)
{
    std::pair<juce::String, float> widest;
    float widestWidth = -1.0f;
    const auto consider = [&] (float peak)
    {
        const juce::String text (peak + bar.readoutOffsetDb, 2);
        const auto width = font.getStringWidthFloat (text);
        // Starting from -1 lets the first candidate win, and of equally wide texts the first is
        // kept.
        if (width > widestWidth)
        {
            widestWidth = width;
            widest = { text, peak };
        }
    };

    // A peak exactly on the floor draws no readout, so the lowest candidate is the next float
    // above it.
    consider (std::nextafter (bar.minDb, bar.maxDb));
    for (int step = 1; bar.minDb + 0.01f * (float) step <= bar.maxDb; ++step)
        consider (bar.minDb + 0.01f * (float) step);

    return widest;
}
} // namespace

TEST (VUMeterBarPainting, EveryReadoutShowsWholeInsideItsScaledBox)
{
    const ReadoutCase cases[] = {
        { rmsBar, { 6.0f, 9.375f, 18.75f, 37.5f }, { { "-14.35", -14.35f }, { "6.00", 6.0f }, { "-0.01", -0.01f } } },
        { reductionBar, { 6.0f, 9.375f, 18.75f, 37.5f }, { { "15.65", -14.35f }, { "30.00", 0.0f }, { "0.01", -29.99f } } },
        { loudnessBar, { 10.44375f, 20.8875f, 41.775f, 83.55f }, { { "-14.35", -14.35f }, { "0.00", 0.0f }, { "-0.01", -0.01f } } },
    };

    for (int sizeIndex = 0; sizeIndex < 4; ++sizeIndex)
    {
        const auto& size = windowSizes[sizeIndex];
        const auto camera = meterCameraFor ((float) size.width, (float) size.height);
        auto image = clearImage (size.width, size.height);

        for (const auto& c : cases)
        {
            const auto& p = kMeterBars[(size_t) c.bar];
            const auto fontHeight = c.fontHeight[sizeIndex];
            VUMeterBar bar;
            configure (bar, c.bar);

            auto readouts = c.readouts;
            // Which text is widest depends on the font's digits, so it is searched for at each
            // font height and not written in the table.
            readouts.push_back (widestReadout (bar, juce::Font (fontHeight)));

            for (const auto& [text, peak] : readouts)
            {
                SCOPED_TRACE (testing::Message() << "bar " << c.bar << " at scale " << size.scale << ", " << text);
                // Ends the test if a text and its peak do not belong together, since the later
                // measurements rely on that text. On the inverted bar -14.35 + 30 must read 15.65.
                ASSERT_EQ (juce::String (peak + bar.readoutOffsetDb, 2), text);
                bar.peakDb = peak;

                // The image is shared by all readouts of one size, and ink left from the one
                // before would widen the bounds measured next.
                image.clear (image.getBounds());
                {
                    // The context is gone before the pixels are read, so any drawing it still
                    // holds back has reached the image.
                    juce::Graphics g (image);
                    paintMeterBar (g, bar, camera, p);
                }

                const auto fraction = (peak - bar.minDb) / (bar.maxDb - bar.minDb);
                const auto marker = designedScreenPoint (camera, p.x + p.width / 2.0f, designYAt (p, fraction));
                // The text box is centred two font heights from the marker and is 60 design units
                // long. On bar 0 at scale 1 its centre is 18.75 pixels above the marker, with 30
                // pixels to either side of that.
                const auto boxCentreY = p.inverted ? marker.y + 2.0f * fontHeight : marker.y - 2.0f * fontHeight;
                const auto halfLength = 30.0f * size.scale;

                // The readout alone, away from the marker line on the side it is drawn.
                const auto side = p.inverted ? juce::Rectangle<float> (marker.x - fontHeight, marker.y + 3.0f, 2.0f * fontHeight, (float) size.height)
                                             : juce::Rectangle<float> (marker.x - fontHeight, 0.0f, 2.0f * fontHeight, marker.y - 3.0f);
                const auto ink = litBounds (image, side.toNearestInt());
                ASSERT_FALSE (ink.isEmpty());

                const juce::Font font (fontHeight);
                EXPECT_NEAR ((float) ink.getHeight(), inkWidth (text, font), 2.0f) << "every glyph painted";
                EXPECT_GE ((float) ink.getY(), boxCentreY - halfLength - 1.0f);
                EXPECT_LE ((float) ink.getBottom(), boxCentreY + halfLength + 1.0f);
                EXPECT_GE ((float) ink.getX(), marker.x - fontHeight / 2.0f - 1.0f);
                EXPECT_LE ((float) ink.getRight(), marker.x + fontHeight / 2.0f + 1.0f);
                // Ink on the outermost row or column could belong to a glyph cut off by the
                // image's edge.
                EXPECT_TRUE (image.getBounds().reduced (1).contains (ink));
            }
        }
    }
}

//==============================================================================
TEST (VUMeterBarFlat, DrawsOnADarkGroundWithTheMarkerRowAndAWholeReadout)
{
    for (int width : { 10, 12, 25, 50 })
    {
        SCOPED_TRACE (testing::Message() << "width " << width);
        VUMeterBar bar;
        configure (bar, rmsBar);
        bar.setSize (width, 300);

        const auto ground = painted (width, 300, [&] (juce::Graphics& g)
                                     { bar.paint (g); });
        // An unlit pixel is black with alpha 0x66, 40 percent opaque; the search that follows
        // accepts no other pixel in the whole bar.
        EXPECT_EQ (ground.getPixelAt (width / 2, 10).getAlpha(), 0x66);
        EXPECT_EQ (ground.getPixelAt (width / 2, 10).getRed(), 0);
        EXPECT_TRUE (boundsWhere (ground, ground.getBounds(), [] (juce::Colour c)
                                  { return c.getAlpha() != 0x66 || c.getBrightness() > 0.0f; })
                         .isEmpty())
            << "silence shows only the ground";

        // Just above the floor: the readout "30.00" above the marker near the bottom.
        bar.peakDb = std::nextafter (-30.0f, 0.0f);
        const auto image = painted (width, 300, [&] (juce::Graphics& g)
                                    { bar.paint (g); });
        // The usable length is 270 of the 300 pixels, measured from the top. A peak just above the
        // floor gives row 270, and one of 6 dB would give row 0.
        const auto peakY = juce::roundToInt ((1.0f - (bar.peakDb + 30.0f) / 36.0f) * 270.0f);
        const auto bright = [] (juce::Colour c)
        { return c.getBrightness() > 0.25f; };
        EXPECT_EQ (boundsWhere (image, { 0, peakY - 1, width, 3 }, bright), juce::Rectangle<int> (0, peakY, width, 1));

        // The region stops two rows short of the marker to keep its line out. The font height runs
        // from 7.5 at width 10 to 37.5 at width 50, which moves the text's centre from 15 to 75
        // pixels above the marker.
        const auto text = boundsWhere (image, { 0, 0, width, peakY - 2 }, bright);
        const auto fontHeight = juce::jmax (6.0f, 0.75f * (float) width);
        EXPECT_NEAR ((float) text.getHeight(), inkWidth ("30.00", juce::Font (fontHeight)), 2.0f) << "every glyph painted";
        EXPECT_NEAR ((float) text.getCentreY(), (float) peakY - 2.0f * fontHeight, 1.5f);
    }
}
