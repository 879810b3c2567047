/*
 * Tests two look-and-feels that draw one frame out of a vertical film strip, by feeding them
 * strips whose colours encode the frame number. The helpers build such strips, let a look-and-feel
 * draw into a small clear image and read the number back from the pixels, so a test compares plain
 * integers. The knob tests go from a proportion to a frame, over one strip or several parts. The
 * toggle tests step currentFrame with advanceAnimation and compare the path taken with a list.
 * Many tests read or set the look-and-feel's public fields directly, so renaming those or changing
 * their meaning breaks tests too.
 */
#include "editor/FilmstripLookAndFeels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// A 2 x 3 frame has to be stretched 3 times across and 2 times down to fill the 6 x 6 destination,
// so an unscaled copy does not pass.
constexpr int frameW = 2, frameH = 3, destSize = 6;

// Every frame is one flat colour whose red channel is the frame's number; neighbours differ widely
// in blue, so a frame bleeding into the next would show.
juce::Colour colourOf (int number)
{
    // Numbers must stay within 0 to 255, because the red channel wraps beyond that. Frame 0 has
    // green 29 and blue 0x20; frame 1 has green 102 and blue 0xe0.
    return juce::Colour ((juce::uint8) number, (juce::uint8) ((number * 73 + 29) & 255), (juce::uint8) ((number & 1) != 0 ? 0xe0 : 0x20));
}

// firstNumber shifts the colours, so a later part, or a replacement strip, can be told apart from
// a strip that starts at 0.
juce::Image numberedStrip (int frames, int firstNumber = 0)
{
    juce::Image strip (juce::Image::ARGB, frameW, frameH * frames, true);
    juce::Graphics g (strip);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour (colourOf (firstNumber + k));
        g.fillRect (0, k * frameH, frameW, frameH);
    }
    return strip;
}

// Numbers run on from part to part: with 32 frames each, the four parts start at 0, 32, 64 and 96.
std::vector<juce::Image> numberedParts (int parts, int framesEach)
{
    std::vector<juce::Image> list;
    for (int i = 0; i < parts; ++i)
        list.push_back (numberedStrip (framesEach, i * framesEach));
    return list;
}

juce::Image blankDestination()
{
    // The final true clears the pixels to transparent, which shownFrame needs to tell an untouched
    // image from a drawn one.
    return juce::Image (juce::Image::ARGB, destSize, destSize, true);
}

// The frame number shown over the whole destination; -1 when nothing was drawn; -2 for anything else.
// JUCE's image renderer may leave an edge pixel a shade short of opaque, hence the small tolerance.
int shownFrame (const juce::Image& dest)
{
    bool drawn = false;
    for (int y = 0; y < dest.getHeight(); ++y)
        for (int x = 0; x < dest.getWidth(); ++x)
            drawn = drawn || dest.getPixelAt (x, y).getAlpha() != 0;

    if (! drawn)
        return -1;

    // The centre's red names the frame, then its whole colour must match that frame exactly. A
    // blend of two frames gives a red whose green and blue do not fit, and ends as -2.
    const auto centre = dest.getPixelAt (dest.getWidth() / 2, dest.getHeight() / 2);
    const int number = centre.getRed();
    if (centre != colourOf (number))
        return -2;

    // Three levels per channel is far below the 192 by which neighbouring frames differ in blue,
    // so one row from the next frame is still caught.
    const auto near = [] (int a, int b)
    { return std::abs (a - b) <= 3; };
    for (int y = 0; y < dest.getHeight(); ++y)
        for (int x = 0; x < dest.getWidth(); ++x)
        {
            const auto c = dest.getPixelAt (x, y);
            if (! (near (c.getRed(), centre.getRed()) && near (c.getGreen(), centre.getGreen()) && near (c.getBlue(), centre.getBlue()) && near (c.getAlpha(), 255)))
                return -2;
        }

    return number;
}

int frameDrawnBy (const FilmstripKnobLookAndFeel& lf, float proportion)
{
    auto dest = blankDestination();
    {
        // The Graphics has its own block so that it is destroyed, and its drawing finished, before
        // the pixels are read.
        juce::Graphics g (dest);
        lf.drawFrame (g, 0, 0, destSize, destSize, proportion);
    }
    return shownFrame (dest);
}

constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

//==============================================================================
TEST (FilmstripKnob, StartsEmptyAndDrawsNothing)
{
    FilmstripKnobLookAndFeel lf;
    EXPECT_TRUE (lf.images.empty());
    EXPECT_EQ (lf.totalFrames, 0);
    EXPECT_EQ (lf.framesPerImage, 0);
    EXPECT_EQ (lf.frameHeight, 0);
    EXPECT_EQ (lf.frameWidth, 0);
    EXPECT_EQ (frameDrawnBy (lf, 0.5f), -1);
}

TEST (FilmstripKnob, PicksTheNearestFrameForTheProportion)
{
    FilmstripKnobLookAndFeel lf;
    lf.setFilmstrip (numberedStrip (128));
    ASSERT_EQ (lf.totalFrames, 128);
    ASSERT_EQ (lf.framesPerImage, 128);
    ASSERT_EQ (lf.frameHeight, frameH);
    ASSERT_EQ (lf.frameWidth, frameW);

    // The expected frame is proportion x 127, rounded: 0.25 gives 31.75 and so 32, 0.75 gives
    // 95.25 and so 95. Values beyond either end, infinities included, stop at frame 0 or 127, and
    // NaN shows frame 0.
    const struct
    {
        float proportion;
        int frame;
    } cases[] = {
        { 0.0f, 0 },
        { 1.0f, 127 },
        { 0.5f, 64 },
        { 0.25f, 32 },
        { 0.75f, 95 },
        { 40.0f / 127.0f, 40 },
        { -0.3f, 0 },
        { 1.8f, 127 },
        { -inf, 0 },
        { inf, 127 },
        { 1.0e30f, 127 },
        { -1.0e30f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (frameDrawnBy (lf, c.proportion), c.frame) << "proportion " << c.proportion;
}

TEST (FilmstripKnob, RoundsExactHalvesToTheEvenFrame)
{
    // Five frames make (frames - 1) x proportion exactly representable halves.
    FilmstripKnobLookAndFeel lf;
    // setFilmstrip reports 128 frames even for a null image, so a five-frame strip goes into the
    // fields by hand. The counts and the frame size must agree with the picture.
    lf.images = { numberedStrip (5) };
    lf.totalFrames = lf.framesPerImage = 5;
    lf.frameHeight = frameH;
    lf.frameWidth = frameW;

    // Rounding halves upward would give 1, 2, 3 and 4 for these four lines.
    EXPECT_EQ (frameDrawnBy (lf, 0.125f), 0); // 0.5
    EXPECT_EQ (frameDrawnBy (lf, 0.375f), 2); // 1.5
    EXPECT_EQ (frameDrawnBy (lf, 0.625f), 2); // 2.5
    EXPECT_EQ (frameDrawnBy (lf, 0.875f), 4); // 3.5
}

TEST (FilmstripKnob, RotarySliderDrawsTheSameFrameIntoItsBounds)
{
    FilmstripKnobLookAndFeel lf;
    lf.setFilmstrip (numberedStrip (128));
    juce::Slider slider;

    auto dest = blankDestination();
    {
        juce::Graphics g (dest);
        // The slider is left at its default value of 0, so frame 64 can only come from the 0.5
        // passed as position. The 0 and 6 are the start and end angles and must not affect the
        // frame.
        lf.drawRotarySlider (g, 0, 0, destSize, destSize, 0.5f, 0.0f, 6.0f, slider);
    }
    EXPECT_EQ (shownFrame (dest), 64);

    // Only the given rectangle is touched.
    auto partial = blankDestination();
    {
        juce::Graphics g (partial);
        lf.drawRotarySlider (g, 2, 2, 2, 2, 1.0f, 0.0f, 6.0f, slider);
    }
    // The rectangle covers pixels 2 and 3 in both directions, so (0, 0) is outside it and (2, 2)
    // is its first pixel.
    EXPECT_EQ (partial.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (partial.getPixelAt (2, 2), colourOf (127));
}

TEST (FilmstripKnob, FindsFramesAcrossFourParts)
{
    FilmstripKnobLookAndFeel lf;
    const auto parts = numberedParts (4, 32);
    lf.setFilmstripParts (parts);

    EXPECT_EQ (lf.images.size(), 4u);
    EXPECT_EQ (lf.totalFrames, 128);
    EXPECT_EQ (lf.framesPerImage, 32);
    EXPECT_EQ (lf.frameHeight, frameH);
    EXPECT_EQ (lf.frameWidth, frameW);
    // juce::Image compares the shared pixel object, not the colours, so a copy that looks the same
    // would fail.
    EXPECT_TRUE (lf.images[2] == parts[2]) << "parts share their pixels, they are not copied";

    EXPECT_EQ (frameDrawnBy (lf, 0.0f), 0);
    EXPECT_EQ (frameDrawnBy (lf, 40.0f / 127.0f), 40); // row 8 of the second part
    EXPECT_EQ (frameDrawnBy (lf, 0.5f), 64); // row 0 of the third part
    EXPECT_EQ (frameDrawnBy (lf, 1.0f), 127);
}

TEST (FilmstripKnob, FramesPastTheLastOfThreePartsShowThatPartsFirstRows)
{
    FilmstripKnobLookAndFeel lf;
    // 128 / 3 is 42 in whole numbers, so three parts hold 126 frames while the proportion still
    // spans 128. Frame 126 would be row 0 of a fourth part; the part is held at the third, which
    // starts at number 84, and the row is kept.
    lf.setFilmstripParts (numberedParts (3, 42));
    ASSERT_EQ (lf.framesPerImage, 42);

    EXPECT_EQ (frameDrawnBy (lf, 125.0f / 127.0f), 125); // last row of the last part
    EXPECT_EQ (frameDrawnBy (lf, 126.0f / 127.0f), 84); // the third picture, row 0
    EXPECT_EQ (frameDrawnBy (lf, 1.0f), 85); // the third picture, row 1
}

TEST (FilmstripKnob, MissingPicturesLeaveNothingToDraw)
{
    FilmstripKnobLookAndFeel nullStrip;
    // The frame count is 128 even without a picture, so it cannot show that there is nothing to
    // draw; the frame size of 0 does.
    nullStrip.setFilmstrip (juce::Image());
    EXPECT_EQ (nullStrip.totalFrames, 128);
    EXPECT_EQ (nullStrip.frameHeight, 0);
    EXPECT_EQ (nullStrip.frameWidth, 0);
    EXPECT_EQ (frameDrawnBy (nullStrip, 0.5f), -1);

    FilmstripKnobLookAndFeel noParts;
    noParts.setFilmstripParts ({});
    EXPECT_EQ (noParts.framesPerImage, 128);
    EXPECT_EQ (noParts.frameHeight, 0);
    EXPECT_EQ (noParts.frameWidth, 0);
    EXPECT_EQ (frameDrawnBy (noParts, 0.5f), -1);

    FilmstripKnobLookAndFeel tooManyParts;
    // 128 / 129 is 0 in whole numbers, so no part holds a single frame and nothing may be drawn.
    tooManyParts.setFilmstripParts (numberedParts (129, 1));
    EXPECT_EQ (tooManyParts.framesPerImage, 0);
    EXPECT_EQ (tooManyParts.frameHeight, 0);
    EXPECT_EQ (frameDrawnBy (tooManyParts, 0.5f), -1);

    FilmstripKnobLookAndFeel oneNullPart;
    auto parts = numberedParts (4, 32);
    // Losing the second part affects frames 32 to 63: frame 40 leaves the destination untouched,
    // while frame 0 still comes from the first part.
    parts[1] = juce::Image();
    oneNullPart.setFilmstripParts (parts);
    EXPECT_EQ (frameDrawnBy (oneNullPart, 40.0f / 127.0f), -1);
    EXPECT_EQ (frameDrawnBy (oneNullPart, 0.0f), 0);
}

TEST (FilmstripKnob, ASecondSetUpReplacesTheStrips)
{
    FilmstripKnobLookAndFeel lf;
    lf.setFilmstripParts (numberedParts (4, 32));
    // This strip starts at number 100, so a leftover first part would show up as 0.
    lf.setFilmstrip (numberedStrip (128, 100));

    EXPECT_EQ (lf.images.size(), 1u);
    EXPECT_EQ (lf.framesPerImage, 128);
    EXPECT_EQ (frameDrawnBy (lf, 0.0f), 100);
}

//==============================================================================
namespace
{
// The button's size gives the rectangle to fill. It is drawn as highlighted and down but is not
// toggled on, and none of this may change the frame, which has to come from currentFrame.
int frameDrawnBy (FilmstripToggleLookAndFeel& lf)
{
    juce::ToggleButton button;
    button.setSize (destSize, destSize);
    auto dest = blankDestination();
    {
        juce::Graphics g (dest);
        lf.drawToggleButton (g, button, true, true);
    }
    return shownFrame (dest);
}

// The outcome of one advanceAnimation call: the frame it left and its return value, true while the
// end is not yet reached.
struct Step
{
    int frame;
    bool moving;
};

// Starts from wherever lf stands and leaves it at the last step, so consecutive runs on one object
// continue each other.
std::vector<Step> run (FilmstripToggleLookAndFeel& lf, bool towardLastFrame, int calls)
{
    std::vector<Step> steps;
    for (int i = 0; i < calls; ++i)
    {
        const auto moving = lf.advanceAnimation (towardLastFrame);
        steps.push_back ({ lf.currentFrame, moving });
    }
    return steps;
}

// Marks each step as moving except the last. The list must not be empty, since back() needs an
// element.
std::vector<Step> expected (std::initializer_list<int> frames)
{
    std::vector<Step> steps;
    for (auto f : frames)
        steps.push_back ({ f, true });
    steps.back().moving = false;
    return steps;
}

// This and PrintTo stay in Step's own namespace, where argument-dependent lookup finds them when
// GoogleTest compares vectors of Step and prints a mismatch.
bool operator== (const Step& a, const Step& b) { return a.frame == b.frame && a.moving == b.moving; }

void PrintTo (const Step& s, std::ostream* os) { *os << "{" << s.frame << (s.moving ? ", moving}" : ", done}"); }
} // namespace

TEST (FilmstripToggle, SetUpTakesThirtyFramesAndKeepsTheCurrentFrame)
{
    FilmstripToggleLookAndFeel lf;
    EXPECT_FALSE (lf.image.isValid());
    EXPECT_EQ (lf.numFrames, 0);
    EXPECT_EQ (lf.currentFrame, 0);

    // Set before the strip arrives, so a set-up that resets the frame to 0 would be noticed.
    lf.currentFrame = 7;
    const auto strip = numberedStrip (30);
    lf.setFilmstrip (strip);
    EXPECT_TRUE (lf.image == strip);
    EXPECT_EQ (lf.numFrames, 30);
    EXPECT_EQ (lf.frameHeight, frameH);
    EXPECT_EQ (lf.frameWidth, frameW);
    EXPECT_EQ (lf.currentFrame, 7);
}

TEST (FilmstripToggle, SlidesOffAndOnInTenStepsEachWay)
{
    FilmstripToggleLookAndFeel lf;
    lf.setFilmstrip (numberedStrip (30));

    // The step is 30 / 10 = 3. From 27 the next would be 30, so it stops at 29 and reports done.
    // The way back therefore runs over 26, 23 and so on to 2, then stops at 0.
    EXPECT_EQ (run (lf, true, 10), expected ({ 3, 6, 9, 12, 15, 18, 21, 24, 27, 29 }));
    EXPECT_EQ (run (lf, true, 1), expected ({ 29 })) << "at its end the switch stays put";
    EXPECT_EQ (run (lf, false, 10), expected ({ 26, 23, 20, 17, 14, 11, 8, 5, 2, 0 }));
    EXPECT_EQ (run (lf, false, 1), expected ({ 0 }));
}

TEST (FilmstripToggle, TurnsBackFromWhereItIs)
{
    FilmstripToggleLookAndFeel lf;
    lf.setFilmstrip (numberedStrip (30));
    run (lf, true, 2);
    ASSERT_EQ (lf.currentFrame, 6);
    EXPECT_EQ (run (lf, false, 2), expected ({ 3, 0 }));
}

TEST (FilmstripToggle, StepIsATenthOfTheFramesAndAtLeastOne)
{
    // 9 / 10 is 0 in whole numbers and is raised to 1; 45 / 10 is 4. From 41 a step of 4 would
    // reach 45 and is cut to 44; from 3 it would reach -1 and is cut to 0. Landing exactly on the
    // end, as from 7 to 8 of 9 frames, is done in that same call.
    const struct
    {
        int frames, from;
        bool towardLast;
        int to;
        bool moving;
    } cases[] = {
        { 9, 0, true, 1, true },
        { 9, 7, true, 8, false },
        { 9, 1, false, 0, false },
        { 45, 0, true, 4, true },
        { 45, 41, true, 44, false },
        { 45, 3, false, 0, false },
        { 30, 28, true, 29, false },
        { 30, 1, false, 0, false },
    };
    for (const auto& c : cases)
    {
        FilmstripToggleLookAndFeel lf;
        lf.image = numberedStrip (c.frames);
        lf.numFrames = c.frames;
        lf.frameHeight = frameH;
        lf.frameWidth = frameW;
        lf.currentFrame = c.from;
        EXPECT_EQ (lf.advanceAnimation (c.towardLast), c.moving) << c.frames << " frames from " << c.from;
        EXPECT_EQ (lf.currentFrame, c.to) << c.frames << " frames from " << c.from;
    }
}

TEST (FilmstripToggle, WithoutAStripStaysOnFrameZero)
{
    FilmstripToggleLookAndFeel lf;
    for (int i = 0; i < 3; ++i)
    {
        // With numFrames at 0 a forward call reports moving each time while the frame stays at 0.
        // A backward call is done at once, because frame 0 is already its end.
        EXPECT_TRUE (lf.advanceAnimation (true));
        EXPECT_EQ (lf.currentFrame, 0);
    }
    EXPECT_FALSE (lf.advanceAnimation (false));
    EXPECT_EQ (lf.currentFrame, 0);
    EXPECT_EQ (frameDrawnBy (lf), -1);
}

TEST (FilmstripToggle, DrawsTheCurrentFrameOverTheWholeButton)
{
    FilmstripToggleLookAndFeel lf;
    lf.setFilmstrip (numberedStrip (30));
    EXPECT_EQ (frameDrawnBy (lf), 0);

    run (lf, true, 10);
    EXPECT_EQ (frameDrawnBy (lf), 29);

    // 13 is not on the path in steps of 3, so this shows that drawing reads the field as it
    // stands.
    lf.currentFrame = 13;
    EXPECT_EQ (frameDrawnBy (lf), 13);

    lf.setFilmstrip (juce::Image());
    EXPECT_EQ (lf.frameHeight, 0);
    EXPECT_EQ (frameDrawnBy (lf), -1);
}
