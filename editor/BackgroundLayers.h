#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>

/** The background picture drawn for one window size exactly as the window's paint draws it, shared by
    every window of that size: over the black ground, and over nothing around each meter window, where
    the meters drawn beneath it show. Message thread only.
*/
struct BackgroundLayers
{
    struct MeterRegion
    {
        juce::Rectangle<int> area; // the meter window with its soft edge, and two pixels of opaque background all round
        juce::Image background; // the background there, over nothing
        juce::Rectangle<int> clear; // a rectangle within it where the background is wholly clear
    };

    juce::Image ground; // RGB: the black ground with the background over it
    std::array<MeterRegion, 4> meterRegions; // RMS, true peak, gain reduction, loudness
    juce::Image scratch; // ARGB, window-sized and clear: for drawing a piece whole, in window coordinates

    /** The layers for a window of this size, drawn now or shared with another window of that size. */
    static std::shared_ptr<BackgroundLayers> forSize (const juce::Image& backgroundPicture, int width, int height);
};
