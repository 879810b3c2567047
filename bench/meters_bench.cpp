// What the seven meter bars cost the window's paint, which runs about 30 times a second: all seven
// drawn through the camera with JUCE's software renderer into a window-sized picture.
#include "editor/MeterLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

namespace
{
struct Size
{
    int width, height;
};

const Size sizes[] = { { 960, 540 }, { 3840, 2160 } };

// 0: music, every bar part-way up under a held peak; 1: every bar full, marker and readout at the top.
void setUp (std::array<VUMeterBar, 7>& bars, int state)
{
    const float music[] = { -14.0f, -15.5f, -3.2f, -4.1f, 4.5f - 30.0f, 4.5f - 30.0f, -11.3f };

    for (int i = 0; i < 7; ++i)
    {
        auto& bar = bars[(size_t) i];
        configureMeterBar (bar, kMeterBars[(size_t) i]);
        bar.setLevel (state == 0 ? music[i] + 6.0f : bar.maxDb);
        for (int tick = 0; tick < 12 && state == 0; ++tick)
            bar.setLevel (music[i]);
    }
}

void paintSevenBars (benchmark::State& state)
{
    const auto size = sizes[state.range (0)];
    state.SetLabel ((juce::String (size.width) + " x " + juce::String (size.height) + (state.range (1) == 0 ? ", music" : ", full")).toStdString());

    std::array<VUMeterBar, 7> bars;
    setUp (bars, (int) state.range (1));
    const auto camera = meterCameraFor ((float) size.width, (float) size.height);
    juce::Image window (juce::Image::RGB, size.width, size.height, true, juce::SoftwareImageType());
    juce::Graphics g (window);

    for (auto _ : state)
    {
        for (int i = 0; i < 7; ++i)
            paintMeterBar (g, bars[(size_t) i], camera, kMeterBars[(size_t) i]);
        benchmark::ClobberMemory();
    }
}
} // namespace

// The machine is shared: with --benchmark_repetitions the fastest run is the figure to read.
BENCHMARK (paintSevenBars)
    ->ArgsProduct ({ { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond)
    ->ComputeStatistics ("min", [] (const std::vector<double>& v)
                         { return *std::min_element (v.begin(), v.end()); });
