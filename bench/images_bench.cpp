// How long the window's pictures take to decode: opening the window decodes all twelve (about 1 GB of
// pixels), so this is the delay before the first paint.
#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <benchmark/benchmark.h>

namespace
{
juce::Image decodePicture (int index)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);
    juce::PNGImageFormat png;
    juce::MemoryInputStream in (data, (size_t) size, false);
    return png.decodeImage (in);
}

void decodeOnePicture (benchmark::State& state)
{
    const auto index = (int) state.range (0);
    state.SetLabel (BinaryData::originalFilenames[index]);
    int64_t pixels = 0;

    for (auto _ : state)
    {
        const auto image = decodePicture (index);
        benchmark::DoNotOptimize (image.getPixelData());
        pixels += (int64_t) image.getWidth() * image.getHeight();
    }

    state.counters["Mpixel/s"] = benchmark::Counter ((double) pixels / 1.0e6, benchmark::Counter::kIsRate);
}

void decodeAllTwelve (benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const auto image = decodePicture (i);
            benchmark::DoNotOptimize (image.getPixelData());
        }
}
} // namespace

BENCHMARK (decodeOnePicture)->DenseRange (0, BinaryData::namedResourceListSize - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeAllTwelve)->Unit (benchmark::kMillisecond)->Iterations (3);

//==============================================================================
#include "editor/SharedPictures.h"

namespace
{
// All twelve decoded by the window's own band decoder, on its worker threads and this one.
void decodeAllTwelveInBands (benchmark::State& state)
{
    for (auto _ : state)
    {
        {
            SharedPictures pictures;
            for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            {
                int size = 0;
                const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
                pictures.get (data, size);
            }
            pictures.waitUntilComplete();
            state.PauseTiming();
        }
        // Not timed: letting go of the gigabyte, which the next round decodes again.
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
}

// What the first paint waits for: the whole background and one frame of every strip.
void decodeWhatTheFirstPaintNeeds (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto pictures = std::make_unique<SharedPictures>();
        const auto background = pictures->get (BinaryData::Zarvel_Base_Image_png, BinaryData::Zarvel_Base_Image_pngSize);
        std::vector<juce::Image> strips;
        for (int i = 0; i < BinaryData::namedResourceListSize - 1; ++i)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            strips.push_back (pictures->get (data, size));
        }
        pictures->ensureRows (background, { 0, background.getHeight() });
        for (auto& strip : strips)
            pictures->ensureRows (strip, { strip.getHeight() - 10, strip.getHeight() });
        state.PauseTiming();
        // Not timed: the threads stopping, and the pictures leaving the cache.
        pictures.reset();
        strips.clear();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (decodeAllTwelveInBands)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (decodeWhatTheFirstPaintNeeds)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
