// What the window paints, read from its pixels: with synthetic strips whose frame k is filled with a
// colour naming k, the centre of each control tells which frame it shows.
#include "editor/MeterLayout.h"
#include "editor/WindowLayout.h"
#include "editor_window.h"
#include "engine/Parameters.h"

#include <gtest/gtest.h>

using namespace editor_window;

namespace
{
struct Control
{
    const char* name;
    Strip strip;
    artlayout::Rect frame;
};

const Control controls[] = {
    { "gain", gainStrip, artlayout::knobFrames::gain },
    { "ceiling", ceilingStrip, artlayout::knobFrames::ceiling },
    { "release", releaseStrip, artlayout::knobFrames::release },
    { "attack", attackStrip, artlayout::knobFrames::attack },
    { "lookahead", lookaheadStrip, artlayout::knobFrames::lookahead },
    { "True Peak", truePeakStrip, artlayout::toggleFrames::truePeak },
    { "Air", airStrip, artlayout::toggleFrames::air },
    { "mode", modeStrip, artlayout::modeFrame },
};

// The frame each control shows, read at a point of its frame rectangle that nothing lies over (the
// mode buttons cover the middle of the mode frame, so it is read below them).
std::array<int, 8> framesShown (NVZarvelAudioProcessorEditor& editor)
{
    const auto image = paintWindow (editor);
    const auto layout = WindowLayout::forSize (editor.getWidth(), editor.getHeight());
    std::array<int, 8> frames {};

    for (size_t i = 0; i < 8; ++i)
    {
        const auto area = layout.map (controls[i].frame);
        const auto probe = controls[i].strip == modeStrip ? juce::Point<int> (area.getCentreX(), area.getBottom() - 3) : area.getCentre();
        frames[i] = frameOf (image.getPixelAt (probe.x, probe.y), controls[i].strip);
    }

    return frames;
}

std::string describe (const std::array<int, 8>& frames)
{
    std::string s;
    for (size_t i = 0; i < 8; ++i)
        s += std::string (controls[i].name) + " " + std::to_string (frames[i]) + (i < 7 ? ", " : "");
    return s;
}
} // namespace

TEST (WindowPaint, EachControlShowsTheFrameOfItsValueAtEverySize)
{
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;
    auto& processor = window.processor;

    for (auto size : { juce::Point<int> (960, 540), juce::Point<int> (1200, 600), juce::Point<int> (480, 270) })
    {
        SCOPED_TRACE (testing::Message() << size.x << " x " << size.y);
        editor.setSize (size.x, size.y);

        // Defaults: gain 0 of -24..24, ceiling -0.1 of -24..0, release and attack 100 %, lookahead 5 of
        // 2..20 ms, both switches on, the first mode.
        setParameter (processor, gainID, 0.0f);
        setParameter (processor, ceilingID, -0.1f);
        setParameter (processor, releaseID, 100.0f);
        setParameter (processor, attackID, 100.0f);
        setParameter (processor, lookaheadID, 5.0f);
        setParameter (processor, truePeakID, 1.0f);
        setParameter (processor, airID, 1.0f);
        setParameter (processor, modeID, 0.0f);
        runMessageLoopOnce();
        for (int tick = 0; tick < 12; ++tick)
            EditorTestAccess::tick (editor);
        const std::array<int, 8> defaults { 64, 126, 127, 127, 21, 0, 0, 0 };
        EXPECT_EQ (framesShown (editor), defaults) << describe (framesShown (editor));

        setParameter (processor, gainID, 24.0f);
        setParameter (processor, ceilingID, -24.0f);
        setParameter (processor, releaseID, 1.0f);
        setParameter (processor, attackID, 50.5f);
        setParameter (processor, lookaheadID, 20.0f);
        setParameter (processor, truePeakID, 0.0f);
        setParameter (processor, modeID, 3.0f);
        runMessageLoopOnce();
        for (int tick = 0; tick < 12; ++tick)
            EditorTestAccess::tick (editor);
        const std::array<int, 8> moved { 127, 0, 0, 64, 127, 29, 0, 3 };
        EXPECT_EQ (framesShown (editor), moved) << describe (framesShown (editor));
    }
}

TEST (WindowPaint, ASwitchSlidesThreeFramesATickAndStopsAtItsEnd)
{
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;
    const auto trueP = [&]
    { return framesShown (editor)[5]; };

    EXPECT_EQ (trueP(), 0);
    setParameter (window.processor, truePeakID, 0.0f);
    std::vector<int> off;
    for (int tick = 0; tick < 12; ++tick)
    {
        EditorTestAccess::tick (editor);
        off.push_back (trueP());
    }
    EXPECT_EQ (off, (std::vector<int> { 3, 6, 9, 12, 15, 18, 21, 24, 27, 29, 29, 29 }));

    setParameter (window.processor, truePeakID, 1.0f);
    std::vector<int> on;
    for (int tick = 0; tick < 11; ++tick)
    {
        EditorTestAccess::tick (editor);
        on.push_back (trueP());
    }
    EXPECT_EQ (on, (std::vector<int> { 26, 23, 20, 17, 14, 11, 8, 5, 2, 0, 0 }));
    EXPECT_EQ (framesShown (editor)[6], 0) << "Air stayed on";
}

TEST (WindowPaint, BandsBesideAWindowOfAnotherShapeAreBlack)
{
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;

    struct Case
    {
        int width, height;
        juce::Rectangle<int> content; // where the background lies; black all round it
    };
    const Case cases[] = { { 1200, 600, { 66, 0, 1067, 600 } }, { 960, 1080, { 0, 270, 960, 540 } }, { 1001, 540, { 20, 0, 960, 540 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        editor.setSize (c.width, c.height);
        const auto image = paintWindow (editor);
        const auto corner = editor.getChildComponent (editor.getNumChildComponents() - 1)->getBounds(); // the resizer
        int bandPixels = 0, lit = 0;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (! c.content.contains (x, y) && ! corner.contains (x, y))
                {
                    ++bandPixels;
                    lit += image.getPixelAt (x, y) != juce::Colours::black ? 1 : 0;
                }

        EXPECT_GT (bandPixels, 0);
        EXPECT_EQ (lit, 0);
        // The background reaches the band's edge on each side.
        const auto inside = c.content.reduced (1);
        EXPECT_EQ (image.getPixelAt (inside.getX(), inside.getCentreY()), syntheticFront);
        EXPECT_EQ (image.getPixelAt (inside.getRight() - 1, inside.getCentreY()), syntheticFront);
        EXPECT_EQ (image.getPixelAt (inside.getCentreX(), inside.getY()), syntheticFront);
        EXPECT_EQ (image.getPixelAt (inside.getCentreX(), inside.getBottom() - 1), syntheticFront);
    }
}

TEST (WindowPaint, ATruePeakReadingUnderMinus26ShowsThroughTheRealBackground)
{
    // The embedded front itself: its true-peak window must reach down to the -30 mark, like the RMS one.
    SyntheticPictures strips (false);
    juce::SharedResourcePointer<SharedPictures> shared;
    Window window;
    auto& editor = *window.editor;
    window.processor.truePeakLeftDb = -28.0f;
    window.processor.truePeakRightDb = -28.0f;
    EditorTestAccess::tick (editor);
    const auto image = paintWindow (editor);

    // Between the bar's fixed end (the -30 mark) and its tip at -28, in the middle of bar 2.
    const auto bottom = artlayout::levelMarks[6].y, above = artlayout::levelMarks[5].y;
    const auto tip = bottom + (above - bottom) * 2.0f / 6.0f;
    const auto& bar = kMeterBars[2];
    const auto x = (int) (480.0f + 1.03213f * (bar.x + bar.width * 0.5f - 480.0f));
    const auto y = (int) (tip + 2.0f);
    ASSERT_GT (y, 437) << "below where the true-peak window used to end";
    const auto c = image.getPixelAt (x, y);
    EXPECT_GT (c.getBrightness(), 0.6f) << "the bar's tip is hidden: " << c.toDisplayString (false) << " at " << x << ", " << y;

    // Where there is no reading, the window is dark.
    const auto dark = image.getPixelAt (x, (int) above - 20);
    EXPECT_LT (dark.getBrightness(), 0.1f) << dark.toDisplayString (false);
}
