#pragma once

#include "ArtLayout.h"

#include <juce_graphics/juce_graphics.h>

/** The window's design-to-pixel rule, shared by the layout and the paint: the 960 x 540 design scaled
    by one factor and centred, each coordinate rounded on its own (halves to even).
*/
struct WindowLayout
{
    float scale = 1.0f;
    int originX = 0, originY = 0;
    int contentWidth = 0, contentHeight = 0;

    static WindowLayout forSize (int width, int height, float designWidth = artlayout::designWidth, float designHeight = artlayout::designHeight)
    {
        WindowLayout layout;
        layout.scale = juce::jmin ((float) width / designWidth, (float) height / designHeight);
        layout.contentWidth = juce::roundToInt (designWidth * layout.scale);
        layout.contentHeight = juce::roundToInt (designHeight * layout.scale);
        layout.originX = (width - layout.contentWidth) / 2;
        layout.originY = (height - layout.contentHeight) / 2;
        return layout;
    }

    juce::Rectangle<int> map (float x, float y, float w, float h) const
    {
        return { originX + juce::roundToInt (x * scale), originY + juce::roundToInt (y * scale), juce::roundToInt (w * scale), juce::roundToInt (h * scale) };
    }

    juce::Rectangle<int> map (const artlayout::Rect& r) const { return map (r.x, r.y, r.w, r.h); }

    /** Where the background picture is stretched to. */
    juce::Rectangle<float> content() const
    {
        return { (float) originX, (float) originY, (float) contentWidth, (float) contentHeight };
    }
};
