#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>
#include <vector>

/** Reads our own PNG pictures band by band. resources/artgen/pngwrite.py writes them with the zlib stream
    flushed in full after each band of rows, the first row of a band filtered without the row above it,
    and a private "ziDx" chunk that lists where each band starts, so that every band decodes on its own,
    on any thread, in any order.

    The pixels come out exactly as the framework's own PNG reader gives them (same image format, same
    premultiplied values), so a picture decoded here draws like one from juce::ImageCache.
*/
class BandedPng
{
public:
    /** Null when the data is not such a picture (no index, an index that does not fit the file, a bit
        depth, colour type or interlace this reader does not handle): the caller then decodes it whole.
    */
    static std::unique_ptr<BandedPng> open (const void* data, size_t size);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBandRows() const { return bandRows; }
    int getNumBands() const { return (int) bandOffsets.size(); }
    juce::Range<int> rowsOfBand (int band) const { return { band * bandRows, juce::jmin (height, (band + 1) * bandRows) }; }

    /** The first and last band holding any of these rows (last below first when there are none). */
    std::pair<int, int> bandsOfRows (juce::Range<int> rows) const { return { juce::jmax (0, rows.getStart() / bandRows), juce::jmin (getNumBands() - 1, (rows.getEnd() - 1) / bandRows) }; }

    /** An image of the picture's size and format whose pixels are not yet set. */
    juce::Image createImage() const;

    /** Writes the rows of one band into `pixels` (an image made by createImage). Thread-safe for distinct
        bands. False when the band's data is damaged; its rows may then hold anything.
    */
    bool decodeBand (int band, const juce::Image::BitmapData& pixels) const;

private:
    BandedPng() = default;

    int width = 0, height = 0, colourType = 0, bandRows = 0;
    bool hasAlpha = false;
    int paletteSize = 0;
    juce::PixelARGB argbPalette[256] {};
    juce::PixelRGB rgbPalette[256] {};
    juce::MemoryBlock stream; // the IDAT payloads joined: one zlib stream
    std::vector<size_t> bandOffsets;
};
