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
