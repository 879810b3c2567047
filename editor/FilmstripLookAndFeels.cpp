/*
 * Picks a frame out of a vertical image strip and stretches it into a control's rectangle, for
 * knobs and for toggles. A setter has to run first: it stores the pictures and derives the frame
 * size from them, and until then the zero sizes make drawing do nothing. A knob's frame follows
 * from the proportion passed in. A toggle instead shows currentFrame, which advanceAnimation moves
 * and drawToggleButton just reads.
 */
#include "editor/FilmstripLookAndFeels.h"

#include "ArtLayout.h"

namespace
{
constexpr int knobFrames = artlayout::knobFrameCount;
constexpr int toggleFrames = artlayout::toggleFrameCount;

// Frame for a proportion of the travel: nearest frame, halves to even, held to the strip.
int frameForProportion (int totalFrames, float proportion)
{
    // With 128 frames the travel spans frames 0 to 127, so a proportion of 0.25 gives 31.75 and
    // frame 32, and 0.5 gives 63.5 and frame 64.
    const auto lastFrame = totalFrames - 1;
    const auto exact = (float) lastFrame * proportion;

    // Compared before rounding so that NaN and huge proportions cannot overflow the conversion.
    if (! (exact > 0.0f))
        return 0;

    if (exact >= (float) lastFrame)
        return lastFrame;

    return juce::roundToInt (exact);
}
} // namespace

//==============================================================================
FilmstripKnobLookAndFeel::~FilmstripKnobLookAndFeel() = default;

void FilmstripKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional, float, float, juce::Slider&)
{
    drawFrame (g, x, y, width, height, sliderPosProportional);
}

void FilmstripKnobLookAndFeel::setFilmstrip (const juce::Image& strip)
{
    images.clear();
    images.push_back (strip);
    totalFrames = knobFrames;
    framesPerImage = knobFrames;
    // A null picture has height 0, so the frame height becomes 0 and frameSource reports nothing
    // to draw.
    frameHeight = strip.getHeight() / knobFrames;
    frameWidth = strip.getWidth();
}

void FilmstripKnobLookAndFeel::setFilmstripParts (const std::vector<juce::Image>& parts)
{
    images = parts;
    totalFrames = knobFrames;
    // Four parts hold 32 frames each. More than 128 parts would give 0 frames per part; the next
    // line then skips its division and leaves a frame height of 0, so nothing is drawn.
    framesPerImage = parts.empty() ? knobFrames : knobFrames / (int) parts.size();
    frameHeight = (framesPerImage >= 1 && ! parts.empty()) ? parts.front().getHeight() / framesPerImage : 0;
    frameWidth = parts.empty() ? 0 : parts.front().getWidth();
}

FilmstripKnobLookAndFeel::FrameSource FilmstripKnobLookAndFeel::frameSource (float proportion) const
{
    if (images.empty() || totalFrames <= 0 || frameHeight <= 0 || framesPerImage <= 0)
        return {};

    const auto frame = frameForProportion (totalFrames, proportion);
    // With three parts of 42 frames, frame 100 is row 16 of picture 2, while frame 127 gives index
    // 3, held to 2, and row 1.
    const auto imageIndex = juce::jlimit (0, (int) images.size() - 1, frame / framesPerImage);
    const auto row = frame % framesPerImage;

    // Frames past the last part (when the parts do not divide 128) show that part's early rows.
    return { imageIndex, { 0, row * frameHeight, frameWidth, frameHeight } };
}

void FilmstripKnobLookAndFeel::drawFrame (juce::Graphics& g, int x, int y, int width, int height, float proportion) const
{
    const auto source = frameSource (proportion);
    if (source.imageIndex < 0)
        return;

    const auto& area = source.area;
    g.drawImage (images[(size_t) source.imageIndex], x, y, width, height, area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

//==============================================================================
FilmstripToggleLookAndFeel::~FilmstripToggleLookAndFeel() = default;

void FilmstripToggleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    if (! image.isValid() || numFrames <= 0 || frameHeight <= 0)
        return;

    // The button's own on/off state is not consulted here, because the frame on show lags behind
    // it while the switch slides.
    g.drawImage (image, 0, 0, button.getWidth(), button.getHeight(), 0, currentFrame * frameHeight, frameWidth, frameHeight);
}

void FilmstripToggleLookAndFeel::setFilmstrip (const juce::Image& strip)
{
    image = strip;
    numFrames = toggleFrames;
    frameHeight = strip.getHeight() / toggleFrames;
    frameWidth = strip.getWidth();
}

bool FilmstripToggleLookAndFeel::advanceAnimation (bool towardLastFrame)
{
    const auto target = towardLastFrame ? numFrames - 1 : 0;

    if (currentFrame == target)
        return false;

    // A tenth of the strip per step: with 30 frames that is 3, so a full slide takes ten steps, 3,
    // 6 and so on to 27, then 30 held to 29. The way back runs 26, 23 and so on to 2, then -1 held
    // to 0. Holding to the ends makes the last step land exactly on the target instead of swinging
    // around it.
    const auto step = juce::jmax (1, numFrames / 10);
    auto next = target > currentFrame ? currentFrame + step : currentFrame - step;
    next = juce::jmin (next, numFrames - 1);

    if (next < 0)
        next = 0;

    currentFrame = next;
    return next != target;
}
