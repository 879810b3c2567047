/*
 * Checks the numbers that place the meters: the camera fitted to a window, the setup each table
 * entry gives its bar, and how the painted bars agree with the artwork. The first two tests
 * compare values only. The last one pairs each bar with its window and engraved scale through
 * barScale and paints it at the level of each mark above the scale's low end, so it fails when the
 * meter table, the camera or the artwork moves without the others.
 */
#include "editor/MeterLayout.h"

#include "ArtLayout.h"
#include "editor_pixels.h"

#include <gtest/gtest.h>

using namespace editor_pixels;

TEST (MeterLayout, CameraFollowsTheWindowsSize)
{
    // The viewport is the largest 16:9 area that fits, centred in the window, and the focal length
    // is its width / 0.72. 961 x 541 is limited by its width: 961 * 9 / 16 = 540.5625, which
    // leaves an offset of 0.21875 that is not rounded to a whole pixel.
    const struct
    {
        float width, height;
        PerspectiveCamera camera;
    } cases[] = {
        { 960.0f, 540.0f, { 960.0f, 540.0f, 1333.3334f, 0.0f, 0.0f } },
        { 480.0f, 270.0f, { 480.0f, 270.0f, 666.6667f, 0.0f, 0.0f } },
        { 3840.0f, 2160.0f, { 3840.0f, 2160.0f, 5333.3335f, 0.0f, 0.0f } },
        { 1000.0f, 540.0f, { 960.0f, 540.0f, 1333.3334f, 20.0f, 0.0f } },
        { 961.0f, 541.0f, { 961.0f, 540.5625f, 1334.7222f, 0.0f, 0.21875f } },
        { 960.0f, 1000.0f, { 960.0f, 540.0f, 1333.3334f, 0.0f, 230.0f } },
    };

    for (const auto& c : cases)
    {
        const auto camera = meterCameraFor (c.width, c.height);
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        EXPECT_FLOAT_EQ (camera.viewportWidth, c.camera.viewportWidth);
        EXPECT_FLOAT_EQ (camera.viewportHeight, c.camera.viewportHeight);
        EXPECT_FLOAT_EQ (camera.focalLength, c.camera.focalLength);
        EXPECT_FLOAT_EQ (camera.offsetX, c.camera.offsetX);
        EXPECT_FLOAT_EQ (camera.offsetY, c.camera.offsetY);
    }

    // A camera not yet fitted has the design's viewport but a focal length of 1, unlike the
    // 1333.33 that meterCameraFor gives for the same size.
    const PerspectiveCamera before;
    EXPECT_EQ (before.viewportWidth, 960.0f);
    EXPECT_EQ (before.viewportHeight, 540.0f);
    EXPECT_EQ (before.focalLength, 1.0f);
    EXPECT_EQ (before.offsetX, 0.0f);
    EXPECT_EQ (before.offsetY, 0.0f);
}

TEST (MeterLayout, ConfiguresEachBarForItsReading)
{
    const struct
    {
        int bar;
        float minDb, maxDb;
        juce::Colour colour;
        bool inverted;
        // The shift is added to a reading before setLevel, the offset to the peak when its text is
        // made. On bars 4 and 5 they cancel out: a reduction of 3 dB is fed as -27 and reads 3.00.
        float readoutOffsetDb, readingShiftDb;
    } cases[] = {
        { 0, -30.0f, 6.0f, juce::Colours::white, false, 0.0f, 0.0f },
        { 1, -30.0f, 6.0f, juce::Colours::white, false, 0.0f, 0.0f },
        { 2, -30.0f, 6.0f, juce::Colours::white, false, 0.0f, 0.0f },
        { 3, -30.0f, 6.0f, juce::Colours::white, false, 0.0f, 0.0f },
        { 4, -30.0f, 0.0f, juce::Colours::white, true, 30.0f, -30.0f },
        { 5, -30.0f, 0.0f, juce::Colours::white, true, 30.0f, -30.0f },
        { 6, -30.0f, 0.0f, juce::Colour (0x0c, 0xc0, 0xdf), false, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        VUMeterBar bar;
        // Differs from the constructor's 0, so finding 7 afterwards shows that configuring does
        // not restart the hold.
        bar.holdCounter = 7;
        configureMeterBar (bar, kMeterBars[(size_t) c.bar]);
        SCOPED_TRACE (testing::Message() << "bar " << c.bar);
        EXPECT_EQ (bar.minDb, c.minDb);
        EXPECT_EQ (bar.maxDb, c.maxDb);
        EXPECT_EQ (bar.barColour, c.colour);
        EXPECT_EQ (bar.inverted, c.inverted);
        EXPECT_EQ (bar.readoutOffsetDb, c.readoutOffsetDb);
        EXPECT_EQ (kMeterBars[(size_t) c.bar].readingShiftDb, c.readingShiftDb);
        EXPECT_EQ (bar.levelDb, c.minDb);
        EXPECT_EQ (bar.peakDb, c.minDb);
        EXPECT_EQ (bar.holdCounter, 7) << "the rest keeps its values";
        EXPECT_EQ (bar.holdTicks, 60);
        EXPECT_FLOAT_EQ (bar.reservedFraction, 0.1f);
    }
}

//==============================================================================
namespace
{
struct BarScale
{
    artlayout::MeterWindow window;
    const artlayout::ScaleMark* marks;
    size_t markCount;
    float lowest, highest; // the scale's values at the two ends of the bar's travel
};

// Taking the array by reference lets the compiler supply the count. The result keeps a pointer
// into that array, which must therefore outlive it.
template <size_t n>
BarScale scaleOf (artlayout::MeterWindow window, const artlayout::ScaleMark (&marks)[n], float lowest, float highest)
{
    return { window, marks, n, lowest, highest };
}

// Bar i, the window the artwork cut for it and the scale engraved beside that window.
BarScale barScale (int bar)
{
    using namespace artlayout;
    // Bars 0 to 5 share window and scale in pairs; every other index gets the loudness scale.
    switch (bar)
    {
        case 0:
        case 1:
            return scaleOf (meterWindows::rms, levelMarks, -30.0f, 6.0f);
        case 2:
        case 3:
            return scaleOf (meterWindows::truePeak, levelMarks, -30.0f, 6.0f);
        case 4:
        case 5:
            return scaleOf (meterWindows::gainReduction, reductionMarks, 0.0f, 30.0f);
        default:
            return scaleOf (meterWindows::loudness, loudnessMarks, -30.0f, 0.0f);
    }
}
} // namespace

TEST (ArtworkLayout, BarsLieInTheirWindowsAndReachTheEngravedMarks)
{
    const auto camera = meterCameraFor (960.0f, 540.0f);
    constexpr float zoom = 4.0f;

    for (int i = 0; i < 7; ++i)
    {
        const auto& p = kMeterBars[(size_t) i];
        const auto scale = barScale (i);
        const auto screenLeft = 480.0f + 1.03213f * (p.x - 480.0f), screenRight = 480.0f + 1.03213f * (p.x + p.width - 480.0f);

        // The bar lies across its window, at most a pixel of it behind the window's edge.
        EXPECT_GE (screenLeft, scale.window.x0 - 1.0f) << "bar " << i;
        EXPECT_LE (screenRight, scale.window.x1 + 1.0f) << "bar " << i;

        for (size_t k = 0; k < scale.markCount; ++k)
        {
            const auto& mark = scale.marks[k];
            // Bars 4 and 5 show the reduction shifted down by 30 dB.
            const auto fraction = (mark.value - scale.lowest) / (scale.highest - scale.lowest);
            VUMeterBar bar;
            configureMeterBar (bar, p);
            // A reduction of 15 gives the fraction 15 / 30 = 0.5 and the level -30 + 0.5 * 30 =
            // -15. The peak stays at the floor, so no marker line disturbs the measured tip.
            bar.levelDb = p.minDb + fraction * (p.maxDb - p.minDb);

            if (fraction <= 0.0f)
                continue; // an empty bar has no tip

            const juce::Rectangle<float> region (screenLeft - 2.0f, 60.0f, screenRight - screenLeft + 4.0f, 460.0f);
            const auto image = paintedZoomed (region, zoom, [&] (juce::Graphics& g)
                                              { paintMeterBar (g, bar, camera, p); });
            const auto lit = litBounds (image).toFloat() / zoom + region.getPosition();
            // The tip is the end that moves with the level, the lower one on an inverted bar; the
            // opposite end belongs to the strip.
            const auto tip = p.inverted ? lit.getBottom() : lit.getY();
            EXPECT_NEAR (tip, mark.y, 0.3f) << "bar " << i << " at the mark " << mark.value;
        }
    }
}
