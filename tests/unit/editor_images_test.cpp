/*
 * Checks the embedded pictures against one fixed table, first by walking the raw PNG chunks, then
 * by decoding, then by holding the decoded pixels against the rectangles in artlayout. The order
 * of the table matters twice: it must match the generated resource list, and later tests pick
 * pictures by their index in it. Palette and transparency facts come from the chunks, because a
 * decoded image no longer shows how the file stored them. The background picture is decoded once
 * and shared by its suite, while knob strips are decoded where a test needs them.
 */
#include "ArtLayout.h"
#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// These are the PNG standard's own colour type numbers, so they compare directly with the byte
// read from the IHDR chunk.
constexpr int indexedColour = 3, rgba = 6;
constexpr int knobFrames = artlayout::knobFrameCount, toggleFrames = artlayout::toggleFrameCount, modeFrames = artlayout::modeFrameCount;

// One row of expectations for an embedded file. The parameterised tests run once for each row, and
// the tests further down refer to rows by index, so moving a row means changing those indices too.
struct Picture
{
    const char* data;
    int size;
    const char* identifier;
    const char* fileName;
    // Sizes are those of the whole picture in pixels. Frames are stacked from top to bottom, so a
    // strip 50432 rows high with 128 frames has frames of 394 rows.
    int width, height, frames, colourType;
    // True demands a tRNS chunk with a single zero entry; false demands that the file has no tRNS
    // chunk at all, which is why the RGBA background also says false.
    bool clearIndexZero;
    // Inclusive limits for the number of palette entries. They are compared for indexed pictures
    // only, so the zeros in the RGBA row have no effect.
    int minColours, maxColours;
};

// In the order juceaide generates them.
const Picture pictures[] = {
    { BinaryData::Knob_Movement__Attack_png, BinaryData::Knob_Movement__Attack_pngSize, "Knob_Movement__Attack_png", "Knob Movement - Attack.png", 492, 50432, knobFrames, indexedColour, true, 41, 62 },
    { BinaryData::Knob_Movement__Ceiling_png, BinaryData::Knob_Movement__Ceiling_pngSize, "Knob_Movement__Ceiling_png", "Knob Movement - Ceiling.png", 540, 54912, knobFrames, indexedColour, true, 41, 62 },
    { BinaryData::Knob_Movement__Gain_part0_png, BinaryData::Knob_Movement__Gain_part0_pngSize, "Knob_Movement__Gain_part0_png", "Knob Movement - Gain_part0.png", 1015, 33152, knobFrames / 4, indexedColour, true, 41, 62 },
    { BinaryData::Knob_Movement__Gain_part1_png, BinaryData::Knob_Movement__Gain_part1_pngSize, "Knob_Movement__Gain_part1_png", "Knob Movement - Gain_part1.png", 1015, 33152, knobFrames / 4, indexedColour, true, 41, 62 },
    { BinaryData::Knob_Movement__Gain_part2_png, BinaryData::Knob_Movement__Gain_part2_pngSize, "Knob_Movement__Gain_part2_png", "Knob Movement - Gain_part2.png", 1015, 33152, knobFrames / 4, indexedColour, true, 41, 62 },
    { BinaryData::Knob_Movement__Gain_part3_png, BinaryData::Knob_Movement__Gain_part3_pngSize, "Knob_Movement__Gain_part3_png", "Knob Movement - Gain_part3.png", 1015, 33152, knobFrames / 4, indexedColour, true, 41, 62 },
    { BinaryData::Knob_Movement__Lookahead_png, BinaryData::Knob_Movement__Lookahead_pngSize, "Knob_Movement__Lookahead_png", "Knob Movement - Lookahead.png", 465, 50560, knobFrames, indexedColour, true, 41, 62 },
    { BinaryData::Knob_Movement__Release_png, BinaryData::Knob_Movement__Release_pngSize, "Knob_Movement__Release_png", "Knob Movement - Release.png", 540, 55040, knobFrames, indexedColour, true, 41, 62 },
    { BinaryData::Mode_Movement_png, BinaryData::Mode_Movement_pngSize, "Mode_Movement_png", "Mode Movement.png", 506, 1080, modeFrames, indexedColour, false, 25, 25 },
    { BinaryData::Vertical_Toggle_Movement__Air_png, BinaryData::Vertical_Toggle_Movement__Air_pngSize, "Vertical_Toggle_Movement__Air_png", "Vertical Toggle Movement - Air.png", 359, 13410, toggleFrames, indexedColour, false, 49, 49 },
    { BinaryData::Vertical_Toggle_Movement__True_Peak_png, BinaryData::Vertical_Toggle_Movement__True_Peak_pngSize, "Vertical_Toggle_Movement__True_Peak_png", "Vertical Toggle Movement - True Peak.png", 358, 13440, toggleFrames, indexedColour, false, 48, 48 },
    { BinaryData::Zarvel_Base_Image_png, BinaryData::Zarvel_Base_Image_pngSize, "Zarvel_Base_Image_png", "Zarvel Base Image.png", 3840, 2160, 1, rgba, false, 0, 0 },
};

// Each byte is widened before shifting, since a byte of 128 or more shifted by 24 as a plain int
// would run into the sign bit. The bytes 00 00 01 EC give 256 + 236 = 492. Four readable bytes are
// required.
uint32_t bigEndian (const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

// What the file's own header and chunks say, independent of any decoder.
struct PngFacts
{
    bool signature = false;
    uint32_t width = 0, height = 0;
    // Colour type and interlace start at -1 because 0 is a valid value for both; a file without an
    // IHDR chunk therefore cannot pass as non-interlaced.
    int bitDepth = 0, colourType = -1, interlace = -1;
    int paletteEntries = 0;
    std::vector<uint8_t> transparency;
    // Held apart from the vector, because an empty tRNS chunk and an absent one would both leave
    // the vector empty.
    bool hasTransparencyChunk = false;
};

// Steps from chunk to chunk after the 8-byte signature, keeping only the fields the tests compare.
// Unknown chunks are passed over. When the walk ends early, the fields not yet reached keep their
// defaults, and the expectations then fail on those.
PngFacts readChunks (const Picture& p)
{
    static const uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = reinterpret_cast<const uint8_t*> (p.data);
    PngFacts facts;
    // 33 bytes are the signature and a complete IHDR chunk: 8 + 12 + 13. The size is tested first,
    // so memcmp does not read beyond a shorter buffer.
    facts.signature = p.size > 33 && std::memcmp (bytes, signature, sizeof (signature)) == 0;

    // Without a signature the loop never starts. The 12 bytes are the least a chunk can take, so
    // its length and type fields are readable before they are used.
    for (size_t pos = 8; facts.signature && pos + 12 <= (size_t) p.size;)
    {
        const auto length = bigEndian (bytes + pos);
        const std::string type (reinterpret_cast<const char*> (bytes + pos + 4), 4);
        const auto* body = bytes + pos + 8;

        // The length is the file's own claim, so it is held against the real size before any byte
        // of the body is read.
        if (pos + 12 + length > (size_t) p.size)
            break;

        if (type == "IHDR")
        {
            facts.width = bigEndian (body);
            facts.height = bigEndian (body + 4);
            // In the IHDR body, width and height fill bytes 0 to 7. Bytes 10 and 11, compression
            // and filter method, are skipped.
            facts.bitDepth = body[8];
            facts.colourType = body[9];
            facts.interlace = body[12];
        }
        else if (type == "PLTE")
        {
            // A palette entry is three bytes, red, green and blue, so a body of 186 bytes holds 62
            // colours.
            facts.paletteEntries = (int) length / 3;
        }
        else if (type == "tRNS")
        {
            facts.hasTransparencyChunk = true;
            facts.transparency.assign (body, body + length);
        }
        else if (type == "IEND")
        {
            break;
        }

        // The stored length counts the body alone; the 12 adds the length field, the type and the
        // trailing checksum, four bytes each.
        pos += 12 + length;
    }

    return facts;
}

// Uses the PNG decoder directly. The last stream argument tells it to read the embedded bytes in
// place instead of copying them, which works because they outlive the stream. A failed decode
// gives an invalid image, hence the isValid assertions in the callers.
juce::Image decode (const Picture& p)
{
    juce::PNGImageFormat png;
    juce::MemoryInputStream in (p.data, (size_t) p.size, false);
    return png.decodeImage (in);
}

class EmbeddedPicture : public ::testing::TestWithParam<Picture>
{
};

// GoogleTest finds this through the namespace of Picture and uses it when it prints a parameter;
// otherwise it would dump the raw bytes of the struct.
void PrintTo (const Picture& p, std::ostream* os)
{
    *os << p.fileName;
}

// Test name suffixes must be unique and may hold only letters, digits and underscores, so the
// identifier serves here and the file name, with its spaces and dashes, cannot.
std::string pictureName (const ::testing::TestParamInfo<Picture>& info)
{
    return info.param.identifier;
}
} // namespace

TEST (EmbeddedPictures, AreTheTwelveInGeneratedOrderWithTheirFileNames)
{
    // Asserted, not just expected, because the loop indexes the generated lists up to 11.
    ASSERT_EQ (BinaryData::namedResourceListSize, 12);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], pictures[i].identifier);
        EXPECT_STREQ (BinaryData::originalFilenames[i], pictures[i].fileName);

        int size = 0;
        // Both sides are const char*, so this compares addresses: the lookup must return the very
        // same data, not an equal copy. The two name checks above compare text.
        EXPECT_EQ (BinaryData::getNamedResource (pictures[i].identifier, size), pictures[i].data);
        EXPECT_EQ (size, pictures[i].size);
    }
}

TEST_P (EmbeddedPicture, HeaderHasTheFormatTheWindowReliesOn)
{
    const auto& p = GetParam();
    const auto facts = readChunks (p);

    // Stops here on a bad signature, since every other fact would still be a default and only add
    // noise.
    ASSERT_TRUE (facts.signature);
    EXPECT_EQ (facts.width, (uint32_t) p.width);
    EXPECT_EQ (facts.height, (uint32_t) p.height);
    EXPECT_EQ (facts.bitDepth, 8);
    EXPECT_EQ (facts.colourType, p.colourType);
    EXPECT_EQ (facts.interlace, 0);

    if (p.colourType == indexedColour)
    {
        EXPECT_GE (facts.paletteEntries, p.minColours);
        EXPECT_LE (facts.paletteEntries, p.maxColours);
    }

    if (p.clearIndexZero)
    {
        // Exactly one entry: index 0 clear, every other index opaque.
        ASSERT_TRUE (facts.hasTransparencyChunk);
        // The count is asserted because the next line reads entry 0. In an indexed PNG, palette
        // indices beyond the end of tRNS are opaque, so one entry is enough to describe the whole
        // palette.
        ASSERT_EQ (facts.transparency.size(), 1u);
        EXPECT_EQ (facts.transparency[0], 0);
    }
    else
    {
        EXPECT_FALSE (facts.hasTransparencyChunk);
    }
}

TEST_P (EmbeddedPicture, DecodesToItsSizeWithWholeFrames)
{
    const auto& p = GetParam();
    const auto image = decode (p);

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), p.width);
    EXPECT_EQ (image.getHeight(), p.height);
    // No remainder means the strip cuts into equal frames; with one, each later frame would be
    // drawn from shifted rows.
    EXPECT_EQ (image.getHeight() % p.frames, 0);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int clear = 0, opaque = 0;

    // Samples every seventh row and third column to keep the large strips quick. A strip 492
    // pixels wide is read at 164 columns.
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 3)
        {
            const auto alpha = pixels.getPixelColour (x, y).getAlpha();
            // Samples that are partly transparent add to neither count.
            clear += alpha == 0 ? 1 : 0;
            opaque += alpha == 255 ? 1 : 0;
        }

    EXPECT_GT (opaque, 0);

    if (p.clearIndexZero)
    {
        EXPECT_GT (clear, 0) << "the front must show through a knob strip";
    }
    else if (p.colourType == indexedColour)
    {
        EXPECT_EQ (clear, 0) << "switch and mode frames cover their rectangles";
    }
}

INSTANTIATE_TEST_SUITE_P (AllTwelve, EmbeddedPicture, ::testing::ValuesIn (pictures), pictureName);

//==============================================================================
namespace
{
constexpr float pixelsPerUnit = (float) artlayout::pixelsPerUnit;

struct MeterWindow
{
    const char* name;
    artlayout::MeterWindow bounds;
};

const MeterWindow meterWindows[] = {
    { "rms", artlayout::meterWindows::rms },
    { "truePeak", artlayout::meterWindows::truePeak },
    { "gainReduction", artlayout::meterWindows::gainReduction },
    { "loudness", artlayout::meterWindows::loudness },
};

// Decodes the 3840 by 2160 background once for the suite, as doing it for each test would be slow.
// The tests share the image and must only read it.
class Background : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { image = new juce::Image (decode (pictures[11])); }
    static void TearDownTestSuite()
    {
        delete image;
        image = nullptr;
    }

    // Converts design units to picture pixels and drops the fraction: at four pixels per unit,
    // 49.6 becomes 198.4 and reads pixel 198.
    static int alphaAt (float designX, float designY)
    {
        return image->getPixelAt ((int) (designX * pixelsPerUnit), (int) (designY * pixelsPerUnit)).getAlpha();
    }

    // A pointer, so the image is created and freed with the suite and not during static
    // construction and destruction.
    static juce::Image* image;
};

juce::Image* Background::image = nullptr;
} // namespace

TEST_F (Background, IsClearInsideEachMeterWindowAndOpaqueAroundIt)
{
    ASSERT_TRUE (image->isValid());

    for (const auto& window : meterWindows)
    {
        SCOPED_TRACE (window.name);
        const auto& w = window.bounds;
        const auto midX = (w.x0 + w.x1) * 0.5f, midY = (w.y0 + w.y1) * 0.5f;

        // Edge samples lie half a unit inside and corner samples 1.5 units inside on both axes.
        // The outer samples stand 3 units off. The band between is left untested, because smoothed
        // edge pixels are neither 0 nor 255.
        const std::pair<float, float> inside[] = {
            { midX, midY },
            { w.x0 + 0.5f, midY },
            { w.x1 - 0.5f, midY },
            { midX, w.y0 + 0.5f },
            { midX, w.y1 - 0.5f },
            { w.x0 + 1.5f, w.y0 + 1.5f },
            { w.x1 - 1.5f, w.y0 + 1.5f },
            { w.x0 + 1.5f, w.y1 - 1.5f },
            { w.x1 - 1.5f, w.y1 - 1.5f },
        };
        for (auto [x, y] : inside)
            EXPECT_EQ (alphaAt (x, y), 0) << "at " << x << ", " << y;

        const std::pair<float, float> around[] = {
            { w.x0 - 3.0f, midY },
            { w.x1 + 3.0f, midY },
            { midX, w.y0 - 3.0f },
            { midX, w.y1 + 3.0f },
            { w.x0 - 3.0f, w.y0 - 3.0f },
            { w.x1 + 3.0f, w.y1 + 3.0f },
        };
        for (auto [x, y] : around)
            EXPECT_EQ (alphaAt (x, y), 255) << "at " << x << ", " << y;
    }
}

TEST_F (Background, IsClearOutsideTheDeviceAndOpaqueAcrossIt)
{
    // These are picture pixels, not design units: 3839 and 2159 are the last column and row.
    EXPECT_EQ (image->getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image->getPixelAt (3839, 0).getAlpha(), 0);
    EXPECT_EQ (image->getPixelAt (0, 2159).getAlpha(), 0);
    EXPECT_EQ (image->getPixelAt (3839, 2159).getAlpha(), 0);

    // Under every control, label and the preset bar the front is solid.
    const std::pair<float, float> solid[] = { { 480.0f, 270.0f }, { 480.0f, 49.6f }, { 221.3f, 445.7f }, { 244.2f, 288.5f }, { 715.7f, 288.5f }, { 480.0f, 480.0f }, { 478.6f, 183.4f }, { 20.0f, 270.0f } };
    for (auto [x, y] : solid)
        EXPECT_EQ (alphaAt (x, y), 255) << "at " << x << ", " << y;
}

TEST_F (Background, HasSoftEdgesOnlyNextToClearPixels)
{
    const juce::Image::BitmapData pixels (*image, juce::Image::BitmapData::readOnly);
    const int w = image->getWidth(), h = image->getHeight();
    // Alpha is copied out once, row by row, because the neighbour search below may read up to 81
    // values for a single pixel.
    std::vector<uint8_t> alpha ((size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[(size_t) (y * w + x)] = pixels.getPixelColour (x, y).getAlpha();

    // Looks for a fully clear pixel in the 9 by 9 square around a point. Positions beyond the
    // picture are skipped and do not count as clear.
    const auto clearNearby = [&] (int x, int y)
    {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
            {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && alpha[(size_t) (ny * w + nx)] == 0)
                    return true;
            }
        return false;
    };

    int soft = 0, stray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto a = alpha[(size_t) (y * w + x)];
            if (a != 0 && a != 255)
            {
                ++soft;
                // A half-transparent pixel with a clear one four columns away is a normal edge; if
                // the nearest clear one is five away, it is stray and the meters or backdrop would
                // shine through the front.
                stray += clearNearby (x, y) ? 0 : 1;
            }
        }

    // Guards the next check, which would also hold for a picture without any soft pixels.
    EXPECT_GT (soft, 0) << "the outline and the windows are smoothed";
    EXPECT_EQ (stray, 0);
}

//==============================================================================
namespace
{
struct KnobPlacement
{
    int picture; // first picture of the knob's strip in the table above
    // How many consecutive table rows the strip is split over; the last one is picture + parts -
    // 1.
    int parts;
    float frameX, frameW; // where the window draws a frame, design units
    float areaX, areaW; // the knob's mouse area
    bool lightsFromTheMiddle;
};

// Horizontal extent, in design units, of what a strip frame draws over the front.
juce::Range<float> drawnSpan (const juce::Image& strip, int framesInPicture, int frame, float frameX, float frameW)
{
    const auto frameHeight = strip.getHeight() / framesInPicture;
    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);
    // Start values for an empty result: if no pixel is drawn, right stays below left and
    // juce::Range turns that into an empty range, which the caller asserts against.
    int left = strip.getWidth(), right = -1;

    for (int y = frame * frameHeight; y < (frame + 1) * frameHeight; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                // The right edge is exclusive. Pixels 100 to 199 give 100 and 200, a width of 100,
                // so the midpoint is not half a pixel off.
                right = juce::jmax (right, x + 1);
            }

    const auto unit = frameW / (float) strip.getWidth();
    return { frameX + (float) left * unit, frameX + (float) right * unit };
}
} // namespace

TEST (KnobStrips, TurnAboutTheCentreOfTheirMouseAreas)
{
    // The lit arc sweeps symmetrically about the knob's axis: at the end of its travel (joined with
    // the start for the gain knob, which lights from the middle) its width is centred on the axis.
    using namespace artlayout;
    const KnobPlacement knobs[] = {
        { 2, 4, knobFrames::gain.x, knobFrames::gain.w, sliders::gain.x, sliders::gain.w, true },
        { 1, 1, knobFrames::ceiling.x, knobFrames::ceiling.w, sliders::ceiling.x, sliders::ceiling.w, false },
        { 7, 1, knobFrames::release.x, knobFrames::release.w, sliders::release.x, sliders::release.w, false },
        { 0, 1, knobFrames::attack.x, knobFrames::attack.w, sliders::attack.x, sliders::attack.w, false },
        { 6, 1, knobFrames::lookahead.x, knobFrames::lookahead.w, sliders::lookahead.x, sliders::lookahead.w, false },
    };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (pictures[k.picture].fileName);
        // The gain knob has 128 / 4 = 32 frames in each picture, so its end of travel is frame 31
        // of picture 2 + 4 - 1 = 5.
        const auto framesEach = 128 / k.parts;
        const auto last = decode (pictures[k.picture + k.parts - 1]);
        auto span = drawnSpan (last, framesEach, framesEach - 1, k.frameX, k.frameW);

        if (k.lightsFromTheMiddle)
            span = span.getUnionWith (drawnSpan (decode (pictures[k.picture]), framesEach, 0, k.frameX, k.frameW));

        ASSERT_FALSE (span.isEmpty());
        // Compares the two midpoints in design units, with a tolerance of 0.75, or three pixels of
        // the background at four pixels per unit.
        EXPECT_NEAR (span.getStart() + span.getLength() * 0.5f, k.areaX + k.areaW * 0.5f, 0.75f);
    }
}

TEST (KnobStrips, CoverNoMeterWindow)
{
    // The ceiling and lookahead frames reach into the true-peak and gain-reduction windows: there every
    // frame must be clear, or it would hide the bars.
    namespace frames = artlayout::knobFrames;
    // The four gain pictures share one rectangle, since they hold different frames of the same
    // knob.
    const struct
    {
        int picture;
        artlayout::Rect frame;
    } knobs[] = { { 0, frames::attack }, { 1, frames::ceiling }, { 2, frames::gain }, { 3, frames::gain }, { 4, frames::gain }, { 5, frames::gain }, { 6, frames::lookahead }, { 7, frames::release } };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (pictures[k.picture].fileName);
        const auto strip = decode (pictures[k.picture]);
        // From here on, frames is the number of frames and hides the namespace alias of the same
        // name.
        const auto frames = pictures[k.picture].frames, frameHeight = strip.getHeight() / frames;
        const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);
        // Strip pixels per design unit, one factor for each axis. With a factor of 3, a window
        // that begins 10 units right of the frame begins at pixel 30.
        const auto sx = (float) strip.getWidth() / k.frame.w, sy = (float) frameHeight / k.frame.h;

        for (const auto& window : meterWindows)
        {
            const auto& w = window.bounds;
            // The window in the frame's pixels, one pixel wider all round.
            const auto area = juce::Rectangle<float> ((w.x0 - k.frame.x) * sx, (w.y0 - k.frame.y) * sy, (w.x1 - w.x0) * sx, (w.y1 - w.y0) * sy).expanded (1.0f).getSmallestIntegerContainer().getIntersection ({ 0, 0, strip.getWidth(), frameHeight });
            int covered = 0;

            // The area is empty when a window lies clear of the frame; the loop is then skipped
            // and the count stays 0.
            for (int f = 0; f < frames && ! area.isEmpty(); ++f)
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        covered += pixels.getPixelColour (x, f * frameHeight + y).getAlpha() != 0 ? 1 : 0;

            EXPECT_EQ (covered, 0) << "over the window from x " << w.x0;
        }
    }
}
