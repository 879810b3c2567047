#pragma once

// Probes for pictures painted with JUCE's software renderer in the editor tests.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace editor_pixels
{
inline juce::Image clearImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

inline juce::Image painted (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    auto image = clearImage (width, height);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** Paints a region of the window (x0, y0, width, height in window pixels) magnified `zoom` times, so
    that edges can be located to a fraction of a window pixel.
*/
inline juce::Image paintedZoomed (juce::Rectangle<float> region, float zoom, const std::function<void (juce::Graphics&)>& paint)
{
    auto image = clearImage ((int) std::ceil (region.getWidth() * zoom), (int) std::ceil (region.getHeight() * zoom));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-region.getX(), -region.getY()).scaled (zoom));
    paint (g);
    return image;
}

/** Smallest rectangle holding every pixel of `region` that passes `lit`; empty when none does. */
inline juce::Rectangle<int> boundsWhere (const juce::Image& image, juce::Rectangle<int> region, const std::function<bool (juce::Colour)>& lit)
{
    region = region.getIntersection (image.getBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int left = region.getRight(), right = region.getX() - 1, top = region.getBottom(), bottom = region.getY() - 1;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (lit (pixels.getPixelColour (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    if (right < left)
        return {};

    return { left, top, right - left + 1, bottom - top + 1 };
}

inline bool anyAlpha (juce::Colour c) { return c.getAlpha() != 0; }

inline juce::Rectangle<int> litBounds (const juce::Image& image, juce::Rectangle<int> region)
{
    return boundsWhere (image, region, anyAlpha);
}

inline juce::Rectangle<int> litBounds (const juce::Image& image)
{
    return litBounds (image, image.getBounds());
}

/** Alpha-weighted mean row of the lit pixels of one column between two rows (inclusive), in pixel
    centres (row r counts as r + 0.5).
*/
inline float alphaCentreRow (const juce::Image& image, int column, int firstRow, int lastRow)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0, weighted = 0.0;

    for (int y = juce::jmax (0, firstRow); y <= juce::jmin (image.getHeight() - 1, lastRow); ++y)
    {
        const auto a = (double) pixels.getPixelColour (column, y).getAlpha();
        sum += a;
        weighted += a * (y + 0.5);
    }

    return sum > 0.0 ? (float) (weighted / sum) : -1.0f;
}

/** Length of the glyph outlines of a one-line text along its baseline: what a whole text paints. */
inline float inkWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds().getWidth();
}
} // namespace editor_pixels
