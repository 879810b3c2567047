#pragma once

#include "editor/PerspectiveCamera.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One level meter: the displayed level and the held peak of one reading, moved once per timer tick,
    drawn as a flat slab seen through the window's perspective camera.

    The window never adds a bar as a child: it draws it itself with paintPerspective. The fields are
    public because the window configures them once, directly (configureMeterBar in MeterLayout.h).
*/
class VUMeterBar : public juce::Component
{
public:
    ~VUMeterBar() override;

    /** One tick with a new reading in dB: the level rises at once and falls releaseDb per tick; the peak
        holds for holdTicks ticks after it was last reached and then falls peakDecayDb per tick. Readings
        outside the range (infinities included) count as its ends.
    */
    void setLevel (float newLevelDb);

    /** Draws the bar through the camera. x, y, width and height are the bar's rectangle in design units
        of the 960 x 540 layout, unscaled; angle turns the bar in its plane, in degrees.
    */
    void paintPerspective (juce::Graphics& g, const PerspectiveCamera& camera, float x, float y, float width, float height, float angle) const;

    /** The flat drawing into the local bounds. The window never runs it. */
    void paint (juce::Graphics& g) override;

    float minDb = -60.0f;
    float maxDb = 0.0f;
    float levelDb = -60.0f;
    juce::Colour barColour = juce::Colours::green;
    bool inverted = false;
    float peakDb = -60.0f;
    int holdCounter = 0;
    int holdTicks = 60;
    float peakDecayDb = 0.2f;
    float releaseDb = 0.5f;
    float readoutOffsetDb = 0.0f;
    float reservedFraction = 0.1f;
};
