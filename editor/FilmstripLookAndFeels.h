#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Draws a rotary knob as one frame of an image strip: 128 frames stacked top to bottom, either in one
    picture or spread over several pictures of equal size.

    The fields are public because the window's paint routine draws the frames itself.
*/
class FilmstripKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~FilmstripKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** One picture holding all 128 frames. */
    void setFilmstrip (const juce::Image& strip);

    /** The 128 frames split evenly over several pictures, given in frame order. */
    void setFilmstripParts (const std::vector<juce::Image>& parts);

    /** The picture (an index into images) and its rows that drawFrame draws for a proportion of the
        knob's travel; the index is -1 when it draws nothing.
    */
    struct FrameSource
    {
        int imageIndex = -1;
        juce::Rectangle<int> area;
    };
    FrameSource frameSource (float proportion) const;

    /** Draws the frame for a proportion of the knob's travel (0 to 1) stretched into the rectangle. */
    void drawFrame (juce::Graphics&, int x, int y, int width, int height, float proportion) const;
    void drawFrame (juce::Graphics& g, juce::Rectangle<int> area, float proportion) const
    {
        drawFrame (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), proportion);
    }

    std::vector<juce::Image> images;
    int totalFrames = 0;
    int framesPerImage = 0;
    int frameHeight = 0;
    int frameWidth = 0;
};

/** Draws a toggle as one frame of a 30-frame strip: "on" at the top, "off" at the bottom. The frame on
    show moves a few frames per timer tick, so the switch is seen to slide.
*/
class FilmstripToggleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~FilmstripToggleLookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void setFilmstrip (const juce::Image& strip);

    /** One animation step toward the last frame (switch off) or frame 0 (switch on). Returns true while
        the target has not been reached, i.e. while the window needs repainting for the next step.
    */
    bool advanceAnimation (bool towardLastFrame);

    juce::Image image;
    int numFrames = 0;
    int frameHeight = 0;
    int frameWidth = 0;
    int currentFrame = 0;
};
