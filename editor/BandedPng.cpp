/*
 * Parses a PNG held in memory into a palette, a band index and the joined compressed data, then
 * decodes one band of rows at a time straight into an image. The open step checks header, sizes
 * and offsets once, and decodeBand builds on those checks, leaving only the pixel data to doubt.
 * Decoding changes no member: the inflater and row buffers are local, so several threads can share
 * one object. The compressed data and palette are copied, so the caller's buffer may go once open
 * returns.
 */
#include "editor/BandedPng.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int paletteColour = 3, rgbaColour = 6;

// PNG numbers have the most significant byte first: 00 00 01 2C gives 300. Each byte is widened to
// unsigned before its shift, because a plain int could not hold a top byte of 0x80 or more moved
// up by 24.
juce::uint32 bigEndian (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c. With a =
// 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b wins. Ties must go to
// a, then b, as the encoder did, or the rest of the row decodes wrongly.
int paeth (int a, int b, int c)
{
    const auto p = a + b - c;
    const auto pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Undoes a row's filter in place (PNG filter types 0 to 4); `previous` is all zeros above a band.
bool unfilter (int type, juce::uint8* row, const juce::uint8* previous, size_t length, size_t bpp)
{
    // Sums wrap at 256, as PNG filtering expects: 200 + 100 is stored as 44. The loops run left to
    // right because row[i - bpp] must already be unfiltered when it is used.
    switch (type)
    {
        case 0:
            return true;
        case 1:
            for (size_t i = bpp; i < length; ++i)
                row[i] = (juce::uint8) (row[i] + row[i - bpp]);
            return true;
        case 2:
            for (size_t i = 0; i < length; ++i)
                row[i] = (juce::uint8) (row[i] + previous[i]);
            return true;
        case 3:
            // The sum is an int, so 255 + 255 halves to 255 without losing the carry.
            for (size_t i = 0; i < length; ++i)
                row[i] = (juce::uint8) (row[i] + (((i >= bpp ? row[i - bpp] : 0) + previous[i]) >> 1));
            return true;
        case 4:
            for (size_t i = 0; i < length; ++i)
                row[i] = (juce::uint8) (row[i] + paeth (i >= bpp ? row[i - bpp] : 0, previous[i], i >= bpp ? previous[i - bpp] : 0));
            return true;
        default:
            return false;
    }
}
} // namespace

std::unique_ptr<BandedPng> BandedPng::open (const void* data, size_t size)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (data == nullptr || size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return {};

    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<BandedPng> png (new BandedPng());
    const juce::uint8* trns = nullptr;
    size_t trnsLength = 0;
    const juce::uint8* plte = nullptr;
    size_t plteLength = 0;
    std::vector<juce::uint32> offsets;
    bool header = false, index = false;

    for (size_t pos = 8; pos + 12 <= size;)
    {
        const auto length = (size_t) bigEndian (bytes + pos);
        const auto* type = bytes + pos + 4;
        const auto* body = bytes + pos + 8;

        // The 12 bytes are a chunk's length, type and CRC fields. The loop condition keeps size -
        // pos - 12 from wrapping below zero, and a body that runs past the end rejects the file.
        if (length > size - pos - 12)
            return {};

        if (std::memcmp (type, "IHDR", 4) == 0 && length == 13)
        {
            png->width = (int) bigEndian (body);
            png->height = (int) bigEndian (body + 4);
            png->colourType = body[9];
            // 8 bits per sample, deflate, adaptive filters, no interlace: all that pngwrite.py writes.
            header = body[8] == 8 && body[10] == 0 && body[11] == 0 && body[12] == 0;
        }
        else if (std::memcmp (type, "PLTE", 4) == 0)
        {
            plte = body;
            plteLength = length;
        }
        else if (std::memcmp (type, "tRNS", 4) == 0)
        {
            trns = body;
            trnsLength = length;
        }
        else if (std::memcmp (type, "ziDx", 4) == 0 && length >= 12 && length % 4 == 0)
        {
            // The body holds a word that must be 1, the rows per band, the number of offsets, then
            // the offsets, four bytes each. Four offsets make 28 bytes, and 28 / 4 - 3 = 4 agrees
            // with the count.
            const auto count = bigEndian (body + 8);
            index = bigEndian (body) == 1 && (size_t) count == length / 4 - 3;
            png->bandRows = (int) bigEndian (body + 4);

            for (size_t i = 0; index && i < count; ++i)
                offsets.push_back (bigEndian (body + 12 + 4 * i));
        }
        else if (std::memcmp (type, "IDAT", 4) == 0)
        {
            // Band offsets count from the start of this joined data, not from the start of the
            // file.
            png->stream.append (body, length);
        }
        else if (std::memcmp (type, "IEND", 4) == 0)
        {
            break;
        }

        pos += 12 + length;
    }

    // A size too large for int has turned negative in the cast and fails here too. The width limit
    // keeps a row at 16384 * 4 + 1 bytes at most, which fits the int that decodeBand passes to
    // read.
    const auto validSize = png->width > 0 && png->height > 0 && png->width <= 16384 && png->height <= 65536;

    if (! header || ! index || ! validSize || png->bandRows <= 0 || offsets.empty())
        return {};

    // One offset per band, the last band possibly short: 100 rows in bands of 32 need (100 + 31) /
    // 32 = 4.
    if ((int) offsets.size() != (png->height + png->bandRows - 1) / png->bandRows)
        return {};

    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] >= png->stream.getSize() || (i > 0 && offsets[i] <= offsets[i - 1]))
            return {};

    png->bandOffsets.assign (offsets.begin(), offsets.end());

    if (png->colourType == paletteColour)
    {
        if (plte == nullptr || plteLength % 3 != 0 || plteLength == 0 || plteLength > 768)
            return {};

        // The framework's reader gives an alpha channel to a palette picture with a tRNS chunk.
        png->hasAlpha = trns != nullptr && trnsLength > 0;
        png->paletteSize = (int) plteLength / 3;

        for (int i = 0; i < png->paletteSize; ++i)
        {
            const auto r = plte[3 * i], g = plte[3 * i + 1], b = plte[3 * i + 2];
            // tRNS may be shorter than the palette; entries beyond its end are opaque.
            const auto a = (size_t) i < trnsLength ? trns[i] : (juce::uint8) 0xff;
            png->argbPalette[i].setARGB (a, r, g, b);
            // Premultiplied once here, so decodeBand only has to copy entries.
            png->argbPalette[i].premultiply();
            png->rgbPalette[i].setARGB (0, r, g, b);
        }
    }
    else if (png->colourType == rgbaColour)
    {
        png->hasAlpha = true;
    }
    else
    {
        return {};
    }

    return png;
}

juce::Image BandedPng::createImage() const
{
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
    return image;
}

bool BandedPng::decodeBand (int band, const juce::Image::BitmapData& pixels) const
{
    if (band < 0 || band >= getNumBands() || pixels.width != width || pixels.height != height)
        return false;

    // The rows are written through PixelARGB or PixelRGB pointers, so the image's pixels must be
    // spaced exactly that far apart.
    const auto expectedStride = hasAlpha ? 4 : 3;
    if (pixels.pixelStride != expectedStride)
        return false;

    const auto bpp = (size_t) (colourType == rgbaColour ? 4 : 1);
    const auto rowBytes = (size_t) width * bpp;
    const auto offset = bandOffsets[(size_t) band];

    // Reads from the stream member without copying it; the inflater owns and deletes this reader.
    // The format is raw deflate, so an offset must point at deflate data, past any zlib header.
    auto* source = new juce::MemoryInputStream (static_cast<const char*> (stream.getData()) + offset, stream.getSize() - offset, false);
    juce::GZIPDecompressorInputStream inflater (source, true, juce::GZIPDecompressorInputStream::deflateFormat);

    // Two rows, each with its leading filter byte.
    juce::HeapBlock<juce::uint8> rows (2 * (rowBytes + 1), true);
    auto* current = rows.get();
    auto* previous = rows.get() + rowBytes + 1;
    const auto range = rowsOfBand (band);

    for (int y = range.getStart(); y < range.getEnd(); ++y)
    {
        if (inflater.read (current, (int) rowBytes + 1) != (int) rowBytes + 1)
            return false;

        const auto filter = current[0];
        // Above a band's first row there is nothing to refer to.
        if (y == range.getStart() && filter > 1)
            return false;

        if (! unfilter (filter, current + 1, previous + 1, rowBytes, bpp))
            return false;

        const auto* in = current + 1;
        auto* out = pixels.getLinePointer (y);

        if (colourType == rgbaColour)
        {
            auto* dest = reinterpret_cast<juce::PixelARGB*> (out);
            for (int x = 0; x < width; ++x, in += 4)
            {
                dest[x].setARGB (in[3], in[0], in[1], in[2]);
                dest[x].premultiply();
            }
        }
        else
        {
            // One check for the whole row before any of it is written: an index beyond the palette
            // would otherwise pick an entry that open never filled.
            juce::uint8 highest = 0;
            for (size_t x = 0; x < rowBytes; ++x)
                highest = juce::jmax (highest, in[x]);

            if (highest >= paletteSize)
                return false;

            if (hasAlpha)
            {
                auto* dest = reinterpret_cast<juce::PixelARGB*> (out);
                for (int x = 0; x < width; ++x)
                    dest[x] = argbPalette[in[x]];
            }
            else
            {
                auto* dest = reinterpret_cast<juce::PixelRGB*> (out);
                for (int x = 0; x < width; ++x)
                    dest[x] = rgbPalette[in[x]];
            }
        }

        // The next row's filter refers to this row in its unfiltered form; the older buffer is
        // reused for reading.
        std::swap (current, previous);
    }

    return true;
}
