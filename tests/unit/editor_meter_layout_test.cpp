#include "editor/MeterLayout.h"
#include "editor_pixels.h"

#include <gtest/gtest.h>

using namespace editor_pixels;

TEST (MeterLayout, CameraFollowsTheWindowsSize)
{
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
// The artwork's layout, read by running its own Python module.
juce::var artworkLayout()
{
    const auto layoutFile = juce::File::getCurrentWorkingDirectory().getChildFile (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("resources/artgen/layout.py");
    const juce::File python ("/usr/bin/python3");

    if (! layoutFile.existsAsFile() || ! python.existsAsFile())
        return {};

    const char* script = R"(
import importlib.util, json, sys
found = importlib.util.spec_from_file_location("layout", sys.argv[1])
L = importlib.util.module_from_spec(found)
found.loader.exec_module(L)
inverted = [False] * 4 + [True] * 2 + [False]
fractions = (0.25, 0.5, 0.75, 1.0)
print(json.dumps({
    "bars": L.METER_BARS,
    "height": L.METER_BAR_HEIGHT,
    "windows": [L.METER_WINDOWS[k] for k in ("rms", "rms", "truePeak", "truePeak", "gainReduction", "gainReduction", "loudness")],
    "fractions": fractions,
    "tips": [[L.meter_level_y(b, f, inverted[b]) for f in fractions] for b in range(7)],
}))
)";

    juce::ChildProcess process;
    if (! process.start (juce::StringArray { python.getFullPathName(), "-c", script, layoutFile.getFullPathName() }))
        return {};

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return juce::JSON::parse (output);
}
} // namespace

class ArtworkLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layout = artworkLayout();
        if (! layout.isObject())
            GTEST_SKIP() << "needs /usr/bin/python3 and resources/artgen/layout.py beside the sources";
    }

    juce::var layout;
};

TEST_F (ArtworkLayout, HoldsTheSameBarRectangles)
{
    const auto* bars = layout["bars"].getArray();
    ASSERT_NE (bars, nullptr);
    ASSERT_EQ (bars->size(), (int) kMeterBars.size());
    EXPECT_FLOAT_EQ ((float) layout["height"], kMeterBarHeight);

    for (int i = 0; i < bars->size(); ++i)
    {
        const auto& bar = (*bars)[i];
        EXPECT_FLOAT_EQ ((float) bar[0], kMeterBars[(size_t) i].x) << "bar " << i;
        EXPECT_FLOAT_EQ ((float) bar[1], kMeterBars[(size_t) i].y) << "bar " << i;
        EXPECT_FLOAT_EQ ((float) bar[2], kMeterBars[(size_t) i].width) << "bar " << i;
    }
}

TEST_F (ArtworkLayout, BarsReachTheLevelsItsScalesAreEngravedAt)
{
    const auto camera = meterCameraFor (960.0f, 540.0f);
    constexpr float zoom = 4.0f;

    for (int i = 0; i < 7; ++i)
    {
        const auto& p = kMeterBars[(size_t) i];
        const auto& window = layout["windows"][i];
        const auto tips = layout["tips"][i];
        const auto screenLeft = 480.0f + 1.03213f * (p.x - 480.0f), screenRight = 480.0f + 1.03213f * (p.x + p.width - 480.0f);

        // The bar lies across its window, at most a pixel of it behind the window's edge.
        EXPECT_GE (screenLeft, (float) window[0] - 1.0f) << "bar " << i;
        EXPECT_LE (screenRight, (float) window[1] + 1.0f) << "bar " << i;

        for (int k = 0; k < tips.size(); ++k)
        {
            const auto fraction = (float) layout["fractions"][k];
            VUMeterBar bar;
            configureMeterBar (bar, p);
            bar.levelDb = p.minDb + fraction * (p.maxDb - p.minDb);

            const juce::Rectangle<float> region (screenLeft - 2.0f, 60.0f, screenRight - screenLeft + 4.0f, 460.0f);
            const auto image = paintedZoomed (region, zoom, [&] (juce::Graphics& g)
                                              { paintMeterBar (g, bar, camera, p); });
            const auto lit = litBounds (image).toFloat() / zoom + region.getPosition();
            const auto tip = p.inverted ? lit.getBottom() : lit.getY();
            EXPECT_NEAR (tip, (float) tips[k], 0.3f) << "bar " << i << " at " << fraction << " of its range";
        }
    }
}
