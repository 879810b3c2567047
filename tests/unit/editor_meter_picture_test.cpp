// The seven meters as the window shows them: drawn through the camera at 960 x 540 with the background
// picture over them. With ZARVEL_METER_PICTURE=OUT.png in the environment the composition is also
// written out (docs/meters.png is made that way, then reduced to a palette).
#include "BinaryData.h"
#include "editor/MeterLayout.h"
#include "editor_pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace editor_pixels;

namespace
{
struct Readings
{
    float rms[2], truePeak[2], gainReduction, loudness;

    float forBar (int bar) const
    {
        const float values[] = { rms[0], rms[1], truePeak[0], truePeak[1], gainReduction, gainReduction, loudness };
        return values[bar] + kMeterBars[(size_t) bar].readingShiftDb;
    }
};

// A loud passage for a few ticks, then a quieter one: levels fall under their held peaks.
void run (std::array<VUMeterBar, 7>& bars, const Readings& loud, const Readings& quiet, int quietTicks)
{
    for (int i = 0; i < 7; ++i)
    {
        configureMeterBar (bars[(size_t) i], kMeterBars[(size_t) i]);
        for (int tick = 0; tick < 5; ++tick)
            bars[(size_t) i].setLevel (loud.forBar (i));
        for (int tick = 0; tick < quietTicks; ++tick)
            bars[(size_t) i].setLevel (quiet.forBar (i));
    }
}

juce::Image barsAlone (const std::array<VUMeterBar, 7>& bars)
{
    const auto camera = meterCameraFor (960.0f, 540.0f);
    return painted (960, 540, [&] (juce::Graphics& g)
                    {
        for (int i = 0; i < 7; ++i)
            paintMeterBar (g, bars[(size_t) i], camera, kMeterBars[(size_t) i]); });
}

juce::Image behindTheFront (const juce::Image& bars, const juce::Image& front)
{
    juce::Image window (juce::Image::RGB, 960, 540, true, juce::SoftwareImageType());
    juce::Graphics g (window);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (bars, 0, 0);
    g.drawImage (front, juce::Rectangle<float> (0.0f, 0.0f, 960.0f, 540.0f));
    return window;
}

// Share of the light of a bar's level (alpha summed over its usable length, without the strip at its
// fixed end, which the front may cover) that falls where the front is clear.
float visibleShare (const juce::Image& bars, const juce::Image& frontAtWindowSize, int bar)
{
    const auto& p = kMeterBars[(size_t) bar];
    const auto screenY = [] (float yd)
    { return 270.0f + 1.03213f * (yd - 270.0f) + 8.61605f; };
    const auto centre = p.y + kMeterBarHeight / 2.0f, usable = 0.9f * kMeterBarHeight;
    const auto top = (int) screenY (centre - usable / 2.0f), bottom = (int) screenY (centre + usable / 2.0f);
    const auto left = (int) (480.0f + 1.03213f * (p.x - 480.0f)), right = (int) (481.0f + 1.03213f * (p.x + p.width - 480.0f));
    const juce::Image::BitmapData light (bars, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData front (frontAtWindowSize, juce::Image::BitmapData::readOnly);
    double total = 0.0, seen = 0.0;

    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
        {
            const auto a = (double) light.getPixelColour (x, y).getAlpha();
            total += a;
            seen += a * (1.0 - front.getPixelColour (x, y).getAlpha() / 255.0);
        }

    return total > 0.0 ? (float) (seen / total) : 0.0f;
}
} // namespace

TEST (MeterPicture, BarsShowThroughTheMeterWindowsOfTheFront)
{
    const auto front = juce::ImageCache::getFromMemory (BinaryData::Zarvel_Base_Image_png, BinaryData::Zarvel_Base_Image_pngSize);
    ASSERT_TRUE (front.isValid());
    const auto frontAtWindowSize = front.rescaled (960, 540, juce::Graphics::highResamplingQuality);

    const Readings loud { { -7.5f, -9.0f }, { -0.4f, -1.1f }, 6.5f, -8.2f };
    const Readings quiet { { -18.0f, -19.5f }, { -9.0f, -10.5f }, 1.5f, -13.0f };

    std::array<VUMeterBar, 7> justAfter, later;
    run (justAfter, loud, quiet, 0);
    run (later, loud, quiet, 24);

    const auto first = barsAlone (justAfter), second = barsAlone (later);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_GT (later[(size_t) i].peakDb, later[(size_t) i].levelDb) << "bar " << i << " holds its peak over a falling level";
        EXPECT_GT (visibleShare (first, frontAtWindowSize, i), 0.8f) << "bar " << i;
        EXPECT_GT (visibleShare (second, frontAtWindowSize, i), 0.8f) << "bar " << i;
    }

    if (const auto* out = std::getenv ("ZARVEL_METER_PICTURE"))
    {
        juce::Image both (juce::Image::RGB, 960, 1080, true, juce::SoftwareImageType());
        {
            juce::Graphics g (both);
            g.drawImageAt (behindTheFront (first, front), 0, 0);
            g.drawImageAt (behindTheFront (second, front), 0, 540);
        }

        juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (out)));
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (both, stream));
    }
}
