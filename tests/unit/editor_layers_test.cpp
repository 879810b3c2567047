// The window paints from layers kept per size and repaints only what changed; what the user sees must
// be exactly the whole-window painting as designed. A screen is kept the way a window system keeps it
// (painted where the window asked for it) and compared, pixel for pixel, with the designed painting of
// the whole window after every step: ticks with music, knob moves, a toggle sliding, a mode click,
// meters at their extremes, resizes.
#include "editor_window.h"
#include "engine/Parameters.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace editor_window;

namespace
{
::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return ::testing::AssertionFailure() << "size or format differs";

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    juce::Point<int> first;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (pa.width * pa.pixelStride)) == 0)
            continue;

        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                if (differing++ == 0)
                    first = { x, y };
    }

    if (differing == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first.x << ", " << first.y << ": "
                                         << pa.getPixelColour (first.x, first.y).toDisplayString (true) << " against "
                                         << pb.getPixelColour (first.x, first.y).toDisplayString (true);
}

juce::Image asDesigned (NVZarvelAudioProcessorEditor& editor, juce::Image::PixelFormat format)
{
    EditorTestAccess::setPaintsAsDesigned (editor, true);
    auto image = paintWindow (editor, format);
    EditorTestAccess::setPaintsAsDesigned (editor, false);
    return image;
}

struct Readings
{
    float rms, truePeak, reduction, loudness;
};

void feed (NVZarvelAudioProcessor& p, Readings r)
{
    p.rmsLeftDb = r.rms;
    p.rmsRightDb = r.rms - 1.5f;
    p.truePeakLeftDb = r.truePeak;
    p.truePeakRightDb = r.truePeak - 0.7f;
    p.gainReductionLeftDb = r.reduction;
    p.gainReductionRightDb = r.reduction;
    p.shortTermLufs = r.loudness;
}

class LayeredPaint : public ::testing::TestWithParam<juce::Image::PixelFormat>
{
protected:
    static void SetUpTestSuite()
    {
        // Decoded once for every case here, as the windows of one process share them.
        pictures = std::make_unique<juce::SharedResourcePointer<SharedPictures>>();
        window = std::make_unique<Window>();
        (*pictures)->waitUntilComplete();
    }

    static void TearDownTestSuite()
    {
        window.reset();
        pictures.reset();
        juce::ImageCache::releaseUnusedImages();
    }

    void SetUp() override { window->editor->setSize (960, 540); }

    // After each step: the screen brought up to date must equal the whole window painted as designed.
    void check (Screen& screen, const char* step)
    {
        SCOPED_TRACE (step);
        screen.update();
        EXPECT_TRUE (samePixels (screen.picture(), asDesigned (*window->editor, GetParam())));
    }

    static std::unique_ptr<juce::SharedResourcePointer<SharedPictures>> pictures;
    static std::unique_ptr<Window> window;
};

std::unique_ptr<juce::SharedResourcePointer<SharedPictures>> LayeredPaint::pictures;
std::unique_ptr<Window> LayeredPaint::window;
} // namespace

TEST_P (LayeredPaint, ShowsExactlyTheDesignedPaintingThroughMusicKnobsTogglesAndModes)
{
    auto& editor = *window->editor;
    auto& processor = window->processor;

    for (auto size : { juce::Point<int> (960, 540), juce::Point<int> (1200, 600), juce::Point<int> (481, 271) })
    {
        SCOPED_TRACE (testing::Message() << size.x << " x " << size.y);
        editor.setSize (size.x, size.y);
        Screen screen (editor, GetParam());
        check (screen, "opened");

        for (int tick = 0; tick < 12; ++tick)
        {
            const auto t = (float) tick;
            feed (processor, { -14.0f + t, -6.0f + 0.5f * t, 2.0f + t, -12.0f + 0.8f * t });
            EditorTestAccess::tick (editor);
            check (screen, "music");
        }

        setParameter (processor, gainID, 7.3f);
        setParameter (processor, ceilingID, -6.0f);
        setParameter (processor, releaseID, 12.0f);
        check (screen, "knobs moved by the host");

        EditorTestAccess::sliders (editor)[3]->setValue (61.0, juce::sendNotificationSync);
        check (screen, "a knob moved by the mouse");

        setParameter (processor, truePeakID, 0.0f);
        for (int tick = 0; tick < 11; ++tick)
        {
            EditorTestAccess::tick (editor);
            check (screen, "True Peak sliding off");
        }

        EditorTestAccess::modeButton (editor, 4).triggerClick();
        runMessageLoopOnce();
        EditorTestAccess::tick (editor);
        check (screen, "mode clicked");

        // Full bars with their readouts at the top, then silence: levels fall under held peaks.
        feed (processor, { 12.0f, 12.0f, 40.0f, 12.0f });
        EditorTestAccess::tick (editor);
        check (screen, "meters full");
        for (int tick = 0; tick < 30; ++tick)
        {
            feed (processor, { -100.0f, -100.0f, 0.0f, -100.0f });
            EditorTestAccess::tick (editor);
            if (tick % 6 == 0)
                check (screen, "meters falling");
        }

        setParameter (processor, truePeakID, 1.0f);
        setParameter (processor, modeID, 0.0f);
        for (auto* id : { &gainID, &ceilingID, &releaseID, &attackID })
            setParameterToDefault (processor, *id);
        for (int tick = 0; tick < 11; ++tick)
            EditorTestAccess::tick (editor);
        check (screen, "back to the defaults");
    }
}

TEST_P (LayeredPaint, ShowsExactlyTheDesignedPaintingAtTheLargestSize)
{
    // At four times the design size most frames are drawn at their own size.
    auto& editor = *window->editor;
    auto& processor = window->processor;
    editor.setSize (3840, 2160);
    Screen screen (editor, GetParam());
    check (screen, "opened");

    feed (processor, { -8.0f, -1.0f, 7.0f, -9.0f });
    EditorTestAccess::tick (editor);
    check (screen, "music");

    setParameter (processor, gainID, -11.0f);
    setParameter (processor, ceilingID, -1.3f);
    setParameter (processor, lookaheadID, 17.0f);
    setParameter (processor, attackID, 30.0f);
    setParameter (processor, airID, 0.0f);
    for (int tick = 0; tick < 4; ++tick)
        EditorTestAccess::tick (editor);
    check (screen, "knobs moved, Air sliding off");

    setParameter (processor, airID, 1.0f);
    for (auto* id : { &gainID, &ceilingID, &lookaheadID, &attackID })
        setParameterToDefault (processor, *id);
    for (int tick = 0; tick < 11; ++tick)
        EditorTestAccess::tick (editor);
    check (screen, "back to the defaults");
}

TEST_P (LayeredPaint, RepaintsOnlyWhereSomethingChanged)
{
    auto& editor = *window->editor;
    Screen screen (editor, GetParam());
    const auto areaOf = [] (const juce::RectangleList<int>& list)
    {
        int area = 0;
        for (auto r : list)
            area += r.getWidth() * r.getHeight();
        return area;
    };

    feed (window->processor, { -10.0f, -3.0f, 5.0f, -9.0f });
    EditorTestAccess::tick (editor);
    screen.update();

    // New readings: the meter windows, a small part of the window.
    feed (window->processor, { -9.0f, -2.0f, 6.0f, -8.0f });
    EditorTestAccess::tick (editor);
    EXPECT_GT (areaOf (screen.askedFor()), 0);
    EXPECT_LT (areaOf (screen.askedFor()), 960 * 540 / 8) << screen.askedFor().getBounds().toString();
    screen.update();

    // The same readings on and on: once the held peaks have fallen to the levels nothing moves, and
    // nothing is repainted.
    for (int tick = 0; tick < 300; ++tick)
        EditorTestAccess::tick (editor);
    screen.update();
    EditorTestAccess::tick (editor);
    EXPECT_EQ (areaOf (screen.askedFor()), 0) << screen.askedFor().getBounds().toString();
    screen.update();
}

INSTANTIATE_TEST_SUITE_P (IntoWindowPictures, LayeredPaint, ::testing::Values (juce::Image::RGB, juce::Image::ARGB), [] (const auto& format)
                          { return format.param == juce::Image::RGB ? std::string ("Opaque") : std::string ("WithAlpha"); });
