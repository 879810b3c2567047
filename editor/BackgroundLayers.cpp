/*
 * Renders the background picture at one window size and derives from that single ARGB rendering
 * what the window needs: an opaque copy over black and, for each meter, the area where the picture
 * is not fully opaque. The alpha of the rendered pixels, not the artwork's nominal coordinates,
 * decides the final rectangles. A static map of weak pointers lets callers with the same picture
 * and size share one result, which lives as long as one of them holds it.
 */
#include "editor/BackgroundLayers.h"

#include "editor/WindowLayout.h"

#include <iterator>
#include <map>
#include <tuple>

namespace
{
using Key = std::tuple<const juce::ImagePixelData*, int, int>;

// The cast fits ARGB images only, and x and y are not checked, so areas are cut to the image
// before they get here.
juce::uint8 alphaAt (const juce::Image::BitmapData& pixels, int x, int y)
{
    return reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y))[x].getAlpha();
}

// The bounding box of the pixels in the area whose alpha passes the test; empty when none does.
template <typename Test>
juce::Rectangle<int> boundsWhere (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, Test test)
{
    // The edges start inside out, so an area without a match, or an empty one, ends with right
    // below left.
    int left = area.getRight(), right = area.getX() - 1, top = area.getBottom(), bottom = area.getY() - 1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (alphaAt (pixels, x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    // Both edges are inclusive, hence the + 1: matches in columns 3 to 5 give a width of 3.
    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

// The clear pixels' bounding box, narrowed side by side until nothing in it shows the background.
juce::Rectangle<int> clearWithin (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area)
{
    const auto alpha = [&] (int x, int y)
    { return alphaAt (pixels, x, y); };
    const auto box = boundsWhere (pixels, area, [] (juce::uint8 a)
                                  { return a == 0; });
    int left = box.getX(), right = box.getRight() - 1, top = box.getY(), bottom = box.getBottom() - 1;

    // Reads left and right by reference, so each test covers the box as narrowed so far.
    const auto rowClear = [&] (int y)
    {
        for (int x = left; x <= right; ++x)
            if (alpha (x, y) != 0)
                return false;
        return true;
    };
    const auto columnClear = [&] (int x)
    {
        for (int y = top; y <= bottom; ++y)
            if (alpha (x, y) != 0)
                return false;
        return true;
    };

    // Each pass drops one edge row or column or stops, so the loop ends. With rounded corners, top
    // rows go until one is clear across the current width. An empty box starts with right at -1
    // and skips the loop.
    while (left <= right && top <= bottom)
    {
        if (! rowClear (top))
            ++top;
        else if (! rowClear (bottom))
            --bottom;
        else if (! columnClear (left))
            ++left;
        else if (! columnClear (right))
            --right;
        else
            break;
    }

    return (left <= right && top <= bottom) ? juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1) : juce::Rectangle<int>();
}

std::shared_ptr<BackgroundLayers> draw (const juce::Image& picture, int width, int height)
{
    auto layers = std::make_shared<BackgroundLayers>();
    const auto layout = WindowLayout::forSize (width, height);
    const juce::Rectangle<int> bounds (width, height);

    // Exactly as paint draws it, over nothing.
    juce::Image background (juce::Image::ARGB, width, height, true);
    {
        // The inner scope ends the drawing before the pixels are read.
        juce::Graphics g (background);
        g.drawImage (picture, layout.content());
    }

    // Over the black ground a premultiplied pixel leaves just its colour: what blending it onto black
    // gives, without the blending.
    layers->ground = juce::Image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (background, juce::Image::BitmapData::readOnly);
    {
        const juce::Image::BitmapData ground (layers->ground, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            const auto* in = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            auto* out = reinterpret_cast<juce::PixelRGB*> (ground.getLinePointer (y));
            for (int x = 0; x < width; ++x)
                out[x].set (in[x]);
        }
    }

    const artlayout::MeterWindow windows[] = { artlayout::meterWindows::rms, artlayout::meterWindows::truePeak, artlayout::meterWindows::gainReduction, artlayout::meterWindows::loudness };
    for (size_t r = 0; r < std::size (windows); ++r)
    {
        // Where the meters show: the background's clear window and soft edge. Two pixels of opaque
        // background all round keep the meters' clip where nothing of it can be seen.
        const auto& w = windows[r];
        constexpr float margin = 6.0f;
        // The margin counts twice in the size because the origin moves back by one: 100 to 200
        // becomes 94 with width 112, ending at 206.
        const auto around = layout.map (w.x0 - margin, w.y0 - margin, w.x1 - w.x0 + 2.0f * margin, w.y1 - w.y0 + 2.0f * margin).getIntersection (bounds);
        const auto seeThrough = boundsWhere (pixels, around, [] (juce::uint8 a)
                                             { return a != 0xff; });

        auto& region = layers->meterRegions[r];
        // Empty is kept apart because expanding an empty rectangle at the origin by 2 and clipping
        // it would leave a 2 by 2 area.
        region.area = seeThrough.isEmpty() ? juce::Rectangle<int>() : seeThrough.expanded (2).getIntersection (bounds);
        // A clipped image still refers to the whole window's pixels; the copy keeps just this
        // piece.
        region.background = region.area.isEmpty() ? juce::Image() : background.getClippedImage (region.area).createCopy();
        region.clear = clearWithin (pixels, region.area);
    }

    layers->scratch = juce::Image (juce::Image::ARGB, width, height, true);
    return layers;
}
} // namespace

std::shared_ptr<BackgroundLayers> BackgroundLayers::forSize (const juce::Image& backgroundPicture, int width, int height)
{
    static std::map<Key, std::weak_ptr<BackgroundLayers>> drawn;
    // The picture counts by the identity of its pixel data, not by its content.
    const Key key { backgroundPicture.getPixelData(), width, height };

    if (auto shared = drawn[key].lock())
        return shared;

    // Also removes the empty entry the lookup above has just inserted.
    for (auto i = drawn.begin(); i != drawn.end();)
        i = i->second.expired() ? drawn.erase (i) : std::next (i);

    auto layers = draw (backgroundPicture, width, height);
    drawn[key] = layers;
    return layers;
}
