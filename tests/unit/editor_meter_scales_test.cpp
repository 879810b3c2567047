// The meters agree with the scales printed beside their windows: a reading lights its bar, as the
// window paints it, up to the mark engraved for that value (heights from the artwork's layout).
#include "editor/MeterLayout.h"
#include "editor_window.h"

#include <gtest/gtest.h>

using namespace editor_window;

namespace
{
struct Reading
{
    const char* what;
    std::vector<int> bars;
    float value; // what the processor reports
    const artlayout::ScaleMark* marks;
    size_t markCount;
    float markValue; // the engraved value the bar should reach
};

template <size_t n>
Reading reading (const char* what, std::vector<int> bars, float value, const artlayout::ScaleMark (&marks)[n], float markValue)
{
    return { what, std::move (bars), value, marks, n, markValue };
}

float markY (const Reading& r)
{
    for (size_t i = 0; i < r.markCount; ++i)
        if (r.marks[i].value == r.markValue)
            return r.marks[i].y;
    ADD_FAILURE() << "no mark " << r.markValue;
    return 0.0f;
}

void feed (NVZarvelAudioProcessor& p, const Reading& r)
{
    for (auto* reading : { &p.rmsLeftDb, &p.rmsRightDb, &p.truePeakLeftDb, &p.truePeakRightDb, &p.shortTermLufs })
        reading->store (-100.0f);
    p.gainReductionLeftDb = 0.0f;
    p.gainReductionRightDb = 0.0f;

    std::atomic<float>* readings[] = { &p.rmsLeftDb, &p.rmsRightDb, &p.truePeakLeftDb, &p.truePeakRightDb, &p.gainReductionLeftDb, &p.gainReductionRightDb, &p.shortTermLufs };
    for (auto bar : r.bars)
        readings[bar]->store (r.value);
}

artlayout::MeterWindow windowOf (int bar)
{
    using namespace artlayout::meterWindows;
    const artlayout::MeterWindow windows[] = { rms, rms, truePeak, truePeak, gainReduction, gainReduction, loudness };
    return windows[bar];
}

// Where the lit part of a bar ends, in window pixels at 960 x 540, read along the bar's middle column
// from the far end of its window (from the top, or from the bottom for a bar that fills from its top):
// the first lit row, less the part of that row the edge leaves dark.
float litEdge (const juce::Image& image, int bar)
{
    const auto& p = kMeterBars[(size_t) bar];
    const auto window = windowOf (bar);
    const auto x = (int) (480.0f + 1.03213f * (p.x + p.width * 0.5f - 480.0f));
    const auto level = [&] (int y)
    { return (float) image.getPixelAt (x, y).getBrightness(); };
    const auto top = (int) std::ceil (window.y0) + 1, bottom = (int) window.y1 - 1;

    if (! p.inverted)
    {
        for (int y = top; y <= bottom; ++y)
            if (level (y) > 0.02f)
                return (float) y + 1.0f - juce::jlimit (0.0f, 1.0f, level (y) / juce::jmax (0.02f, level (y + 1)));
    }
    else
    {
        for (int y = bottom; y >= top; --y)
            if (level (y) > 0.02f)
                return (float) y + juce::jlimit (0.0f, 1.0f, level (y) / juce::jmax (0.02f, level (y - 1)));
    }

    return -1.0f;
}
} // namespace

TEST (MeterScales, EachReadingLightsItsBarUpToItsPrintedMark)
{
    SyntheticPictures pictures; // opaque except the four meter windows, over the black ground
    using namespace artlayout;
    const Reading readings[] = {
        reading ("RMS +6 dB", { 0, 1 }, 6.0f, levelMarks, 6.0f),
        reading ("RMS 0 dB", { 0, 1 }, 0.0f, levelMarks, 0.0f),
        reading ("RMS -12 dB", { 0, 1 }, -12.0f, levelMarks, -12.0f),
        reading ("RMS -24 dB", { 0, 1 }, -24.0f, levelMarks, -24.0f),
        reading ("true peak +6 dBTP", { 2, 3 }, 6.0f, levelMarks, 6.0f),
        reading ("true peak 0 dBTP", { 2, 3 }, 0.0f, levelMarks, 0.0f),
        reading ("true peak -12 dBTP", { 2, 3 }, -12.0f, levelMarks, -12.0f),
        reading ("true peak -24 dBTP", { 2, 3 }, -24.0f, levelMarks, -24.0f),
        reading ("loudness +6 LUFS, the top of its scale", { 6 }, 6.0f, loudnessMarks, 0.0f),
        reading ("loudness 0 LUFS", { 6 }, 0.0f, loudnessMarks, 0.0f),
        reading ("loudness -12 LUFS", { 6 }, -12.0f, loudnessMarks, -12.0f),
        reading ("loudness -24 LUFS", { 6 }, -24.0f, loudnessMarks, -24.0f),
        reading ("reduction 3 dB", { 4, 5 }, 3.0f, reductionMarks, 3.0f),
        reading ("reduction 12 dB", { 4, 5 }, 12.0f, reductionMarks, 12.0f),
        reading ("reduction 24 dB", { 4, 5 }, 24.0f, reductionMarks, 24.0f),
    };

    for (const auto& r : readings)
    {
        SCOPED_TRACE (r.what);
        Window window; // bars start at the bottom of their ranges
        auto& editor = *window.editor;
        feed (window.processor, r);
        EditorTestAccess::tick (editor);
        // Only the level: the held peak's readout lies beyond the tip and would read as light.
        for (auto& bar : EditorTestAccess::bars (editor))
            bar.peakDb = bar.minDb;

        const auto image = paintWindow (editor);
        for (auto bar : r.bars)
            EXPECT_NEAR (litEdge (image, bar), markY (r), 1.0f) << "bar " << bar;
    }
}
