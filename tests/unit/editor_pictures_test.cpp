// The window's pictures decoded band by band on several threads must be the framework's own decoding,
// byte for byte, since the window draws them in place of what juce::ImageCache would give it.
#include "ArtLayout.h"
#include "BinaryData.h"
#include "editor/BandedPng.h"
#include "editor/SharedPictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One embedded picture as BinaryData lists it. The pointers refer to BinaryData's own storage, so
// copies are cheap and nothing is freed here.
struct Embedded
{
    const char* data;
    int size;
    const char* name;
    // How many frames, and so how many bands, the picture should divide into; 0 for a picture that
    // is not a strip of frames.
    int bandRows;
};

// The index must lie in [0, namedResourceListSize), since it subscripts BinaryData's arrays
// unchecked.
Embedded embedded (int index)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);
    const juce::String file (BinaryData::originalFilenames[index]);
    // Strips are told apart by file name, and the order matters: the "Gain_part" test comes first,
    // so that such a file counts a quarter of the knob's frames even if its name also starts with
    // "Knob". A name that matches nothing gets 0.
    const auto frames = file.contains ("Gain_part") ? artlayout::knobFrameCount / 4
                        : file.startsWith ("Knob")  ? artlayout::knobFrameCount
                        : file.startsWith ("Vertical")
                            ? artlayout::toggleFrameCount
                        : file.startsWith ("Mode") ? artlayout::modeFrameCount
                                                   : 0;
    return { data, size, BinaryData::originalFilenames[index], frames };
}

// The reference the tests compare against. The stream reads the caller's memory in place (false:
// no copy), which is enough because decoding ends before the return.
juce::Image frameworkDecode (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    return juce::PNGImageFormat().decodeImage (in);
}

// Rows [first, last) of two images hold the same bytes (and the images the same format and size).
::testing::AssertionResult sameRows (const juce::Image& a, const juce::Image& b, int first, int last)
{
    // This has to come first: the comparison below takes its byte count from a alone and applies
    // it to both images.
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "format or size differs";

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    // Rows are compared one at a time over their pixel bytes only, so padding between lines does
    // not count. The caller keeps first and last within the image's height.
    for (int y = first; y < last; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (pa.width * pa.pixelStride)) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";

    return ::testing::AssertionSuccess();
}

class PicturesTest : public ::testing::Test
{
protected:
    // Nothing a test decodes may stand in for the embedded pictures in a later test.
    void TearDown() override { juce::ImageCache::releaseUnusedImages(); }
};

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table.
juce::uint32 crc32 (const juce::uint8* data, size_t length)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch: a crc of 1 becomes 0xedb88320, a crc of 2
        // becomes 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers most significant byte first, whatever the machine's order: 0x01020304 is
// written as 1, 2, 3, 4.
void putBigEndian (juce::uint8* p, juce::uint32 v)
{
    p[0] = (juce::uint8) (v >> 24);
    p[1] = (juce::uint8) (v >> 16);
    p[2] = (juce::uint8) (v >> 8);
    p[3] = (juce::uint8) v;
}

juce::uint32 readBigEndian (const juce::uint8* p)
{
    // The casts come before the shifts because a byte would otherwise be promoted to signed int,
    // where 0x80 << 24 does not fit.
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// A copy of the mode strip whose index sends the last band to the stream's final byte: that band
// cannot decode, while the framework's reader, which ignores the index, still reads the picture.
juce::MemoryBlock withTruncatedLastBand()
{
    juce::MemoryBlock copy (BinaryData::Mode_Movement_png, (size_t) BinaryData::Mode_Movement_pngSize);
    auto* bytes = static_cast<juce::uint8*> (copy.getData());
    size_t streamSize = 0, indexPos = 0;

    // Chunks begin after the 8-byte signature. Each has 12 bytes around its body (length, type,
    // CRC), so a 13-byte header chunk at 8 puts the next one at 33.
    for (size_t pos = 8; pos + 12 <= copy.getSize();)
    {
        const auto length = readBigEndian (bytes + pos);
        if (std::memcmp (bytes + pos + 4, "ziDx", 4) == 0)
            indexPos = pos;
        // The compressed stream may be split over several IDAT chunks; its size is the sum of
        // their bodies.
        if (std::memcmp (bytes + pos + 4, "IDAT", 4) == 0)
            streamSize += length;
        pos += 12 + length;
    }

    // No chunk can start at 0, so 0 means that no index was found. The empty block makes the
    // caller's size check fail.
    if (indexPos == 0)
        return {};

    const auto length = readBigEndian (bytes + indexPos);
    auto* body = bytes + indexPos + 8;
    const auto bands = readBigEndian (body + 8);
    // The offsets are four bytes each, from byte 12 of the body, after the band count at byte 8.
    // With 4 bands the last offset is at 12 + 4 * 3 = 24.
    putBigEndian (body + 12 + 4 * (bands - 1), (juce::uint32) streamSize - 1);
    // A chunk's CRC covers its type and body but not its length field, hence the start at +4 and
    // the 4 extra bytes. It must be renewed after the offset changes, or the chunk would no longer
    // match its checksum.
    putBigEndian (body + length, crc32 (bytes + indexPos + 4, length + 4));
    return copy;
}
} // namespace

TEST_F (PicturesTest, EveryEmbeddedPictureIsWrittenInBandsOfOneFrame)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto picture = embedded (i);
        SCOPED_TRACE (picture.name);
        const auto png = BandedPng::open (picture.data, (size_t) picture.size);
        ASSERT_NE (png, nullptr);

        if (picture.bandRows > 0)
            EXPECT_EQ (png->getBandRows() * picture.bandRows, png->getHeight()) << "one band per frame";
        else
            EXPECT_LE (png->getBandRows(), 60) << "the background decodes in many bands";
    }
}

TEST_F (PicturesTest, DecodeToExactlyTheFrameworksPixels)
{
    SharedPictures pictures;
    std::vector<juce::Image> ours;

    // All pictures are requested before any is waited for, so their decoding can overlap. The
    // pixels are compared only after waitUntilComplete.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        ours.push_back (pictures.get (embedded (i).data, embedded (i).size));

    pictures.waitUntilComplete();
    EXPECT_FALSE (pictures.isDecoding());

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto picture = embedded (i);
        SCOPED_TRACE (picture.name);
        const auto reference = frameworkDecode (picture.data, (size_t) picture.size);
        ASSERT_TRUE (reference.isValid());
        EXPECT_TRUE (sameRows (ours[(size_t) i], reference, 0, reference.getHeight()));
        // The two defaults differ on purpose: if the property were missing from both images, -1
        // against -2 would still fail.
        EXPECT_EQ (ours[(size_t) i].getProperties()->getWithDefault ("originalImageHadAlpha", -1),
                   reference.getProperties()->getWithDefault ("originalImageHadAlpha", -2));
    }
}

TEST_F (PicturesTest, TheRowsAskedForAreThereBeforeTheRest)
{
    const juce::Image reference = frameworkDecode (BinaryData::Knob_Movement__Release_png, (size_t) BinaryData::Knob_Movement__Release_pngSize);
    const auto frameHeight = reference.getHeight() / artlayout::knobFrameCount;

    SharedPictures pictures;
    const auto strip = pictures.get (BinaryData::Knob_Movement__Release_png, BinaryData::Knob_Movement__Release_pngSize);
    // The last frame, and a range that starts and ends inside frames.
    pictures.ensureRows (strip, { 127 * frameHeight, 128 * frameHeight });
    EXPECT_TRUE (sameRows (strip, reference, 127 * frameHeight, 128 * frameHeight));
    // The range runs from row 7 of frame 40 to 3 rows short of the end of frame 41, yet both
    // frames are then checked in full, because a band is decoded as a whole.
    pictures.ensureRows (strip, { 40 * frameHeight + 7, 42 * frameHeight - 3 });
    EXPECT_TRUE (sameRows (strip, reference, 40 * frameHeight, 42 * frameHeight));
}

TEST_F (PicturesTest, ABandThatCannotDecodeFallsBackToTheWholePicture)
{
    const auto damaged = withTruncatedLastBand();
    ASSERT_GT (damaged.getSize(), 0u);
    const auto png = BandedPng::open (damaged.getData(), damaged.getSize());
    ASSERT_NE (png, nullptr);
    auto image = png->createImage();
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        // Shows that the damage is confined: the first band still decodes by itself and only the
        // last one fails.
        EXPECT_TRUE (png->decodeBand (0, pixels));
        EXPECT_FALSE (png->decodeBand (png->getNumBands() - 1, pixels));
    }

    const auto reference = frameworkDecode (damaged.getData(), damaged.getSize());
    ASSERT_TRUE (reference.isValid());

    SharedPictures pictures;
    const auto picture = pictures.get (damaged.getData(), (int) damaged.getSize());
    // Only the last row is asked for, which lies in the broken band. The whole picture must then
    // match and no decoding may remain, so the fallback has to finish everything within this call.
    pictures.ensureRows (picture, { picture.getHeight() - 1, picture.getHeight() });
    EXPECT_TRUE (sameRows (picture, reference, 0, reference.getHeight()));
    EXPECT_FALSE (pictures.isDecoding());
}

TEST_F (PicturesTest, APictureWithoutBandsIsDecodedWhole)
{
    juce::Image plain (juce::Image::ARGB, 16, 9, true);
    plain.setPixelAt (3, 4, juce::Colours::red);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (plain, out));
    // The framework's writer adds no band index, so there is nothing for BandedPng to open.
    EXPECT_EQ (BandedPng::open (out.getData(), out.getDataSize()), nullptr);

    SharedPictures pictures;
    const auto image = pictures.get (out.getData(), (int) out.getDataSize());
    ASSERT_TRUE (image.isValid());
    // Read straight after get, with no ensureRows or wait: a picture without bands has to be
    // complete when it is returned.
    EXPECT_EQ (image.getPixelAt (3, 4), juce::Colours::red);
    EXPECT_FALSE (pictures.isDecoding());
}

TEST_F (PicturesTest, ClosingWhileTheBandsDecodeStopsTheThreads)
{
    // Under the sanitizers: no thread may touch a picture after its owner is gone.
    for (int round = 0; round < 3; ++round)
    {
        // Declared inside the loop so that each round ends by destroying it, with the check below
        // confirming that decoding is still under way at that point.
        SharedPictures pictures;
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            pictures.get (embedded (i).data, embedded (i).size);
        const auto background = pictures.get (BinaryData::Zarvel_Base_Image_png, BinaryData::Zarvel_Base_Image_pngSize);
        pictures.ensureRows (background, { 1000, 1100 });
        EXPECT_TRUE (pictures.isDecoding());
    }
}

TEST_F (PicturesTest, AWholePictureGoesIntoTheImageCache)
{
    const auto* data = BinaryData::Mode_Movement_png;
    {
        SharedPictures pictures;
        const auto image = pictures.get (data, BinaryData::Mode_Movement_pngSize);
        pictures.waitUntilComplete();
    }

    // The key is the address of the embedded data, the same one juce::ImageCache::getFromMemory
    // uses. The first SharedPictures and its image are gone by now, so the cache itself must have
    // kept the picture.
    const auto cached = juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data);
    ASSERT_TRUE (cached.isValid());
    EXPECT_TRUE (sameRows (cached, frameworkDecode (data, (size_t) BinaryData::Mode_Movement_pngSize), 0, cached.getHeight()));

    SharedPictures next;
    // Compares the pixel data pointers, not the contents: an equal picture decoded afresh would
    // fail.
    EXPECT_EQ (next.get (data, BinaryData::Mode_Movement_pngSize).getPixelData(), cached.getPixelData()) << "a later window takes it from the cache";
}
