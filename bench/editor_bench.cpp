// What painting the window costs with JUCE's software renderer: one full paint (the window opening, a
// resize, a host asking for everything), and what a timer tick repaints while music plays and nobody
// touches anything (the meter windows). Both the drawing as designed and the window's own layered way.
#include "unit/editor_window.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
struct Size
{
    int width, height;
};

const Size sizes[] = { { 960, 540 }, { 3840, 2160 }, { 480, 270 } };

// A window showing music: readings as a mastered mix gives them, ballistics run for a while.
struct MusicWindow
{
    MusicWindow (Size size, bool designed)
    {
        juce::SharedResourcePointer<SharedPictures> pictures;
        window = std::make_unique<editor_window::Window>();
        pictures->waitUntilComplete();
        auto& editor = *window->editor;
        editor.setSize (size.width, size.height);
        EditorTestAccess::setPaintsAsDesigned (editor, designed);

        for (int tick = 0; tick < 40; ++tick)
            step();

        image = juce::Image (juce::Image::RGB, size.width, size.height, true, juce::SoftwareImageType());
        paint(); // builds what the layered paint keeps
        for (auto area : EditorTestAccess::meterRegions (editor))
            meterWindows.add (area);
    }

    // One timer tick with new readings: every bar moves.
    void step()
    {
        auto& p = window->processor;
        const auto wobble = (float) (ticks++ % 5);
        p.rmsLeftDb = -11.0f - wobble;
        p.rmsRightDb = -12.0f - wobble;
        p.truePeakLeftDb = -1.5f - wobble;
        p.truePeakRightDb = -2.0f - wobble;
        p.gainReductionLeftDb = 4.0f + wobble;
        p.gainReductionRightDb = 4.0f + wobble;
        p.shortTermLufs = -9.5f - wobble;
        EditorTestAccess::tick (*window->editor);
    }

    // Every knob, both switches and the mode somewhere else: every frame changes.
    void moveEveryControl()
    {
        auto& apvts = window->processor.apvts;
        const auto flip = (moves++ % 2) == 0;
        for (auto* parameter : apvts.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ranged->setValueNotifyingHost (flip ? 0.2f : 0.8f);
        auto& editor = *window->editor;
        EditorTestAccess::truePeakLook (editor).currentFrame = flip ? 29 : 0;
        EditorTestAccess::airLook (editor).currentFrame = flip ? 29 : 0;
        editor_window::runMessageLoopOnce();
    }

    void paint (const juce::RectangleList<int>* clip = nullptr)
    {
        juce::Graphics g (image);
        if (clip != nullptr)
            g.reduceClipRegion (*clip);
        window->editor->paintEntireComponent (g, true);
    }

    std::unique_ptr<editor_window::Window> window;
    juce::Image image;
    juce::RectangleList<int> meterWindows;
    int ticks = 0, moves = 0;
};

juce::String label (Size size, bool designed)
{
    return juce::String (size.width) + " x " + juce::String (size.height) + (designed ? ", as designed" : ", layered");
}

// The whole window painted while music plays: every meter moved since the last paint.
void paintWholeWindow (benchmark::State& state)
{
    const auto size = sizes[state.range (0)];
    const auto designed = state.range (1) != 0;
    state.SetLabel (label (size, designed).toStdString());
    MusicWindow music (size, designed);

    for (auto _ : state)
    {
        state.PauseTiming();
        music.step();
        state.ResumeTiming();
        music.paint();
        benchmark::ClobberMemory();
    }
}

// The whole window painted after every control and meter moved: each frame drawn again.
void paintWholeWindowAfterEveryControlMoved (benchmark::State& state)
{
    const auto size = sizes[state.range (0)];
    state.SetLabel (label (size, false).toStdString());
    MusicWindow music (size, false);

    for (auto _ : state)
    {
        state.PauseTiming();
        music.moveEveryControl();
        music.step();
        state.ResumeTiming();
        music.paint();
        benchmark::ClobberMemory();
    }
}

// The window painted at a new size: everything it keeps drawn again for that size (pictures decoded).
// It takes turns between two sizes, so that no layer of the size before can be reused.
void paintAtANewSize (benchmark::State& state)
{
    const auto size = sizes[state.range (0)];
    state.SetLabel (label (size, false).toStdString());
    MusicWindow music (size, false);
    auto& editor = *music.window->editor;
    juce::Image other (juce::Image::RGB, size.width + 1, size.height + 1, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        state.PauseTiming();
        editor.setSize (size.width + 1, size.height + 1);
        {
            juce::Graphics g (other);
            editor.paintEntireComponent (g, true);
        }
        editor.setSize (size.width, size.height);
        state.ResumeTiming();
        music.paint();
        benchmark::ClobberMemory();
    }
}

// One timer tick of an idle window with music playing: the tick, and the meter windows repainted.
void tickAndPaintMeterWindows (benchmark::State& state)
{
    const auto size = sizes[state.range (0)];
    state.SetLabel (label (size, false).toStdString());
    MusicWindow music (size, false);

    for (auto _ : state)
    {
        music.step();
        music.paint (&music.meterWindows);
        benchmark::ClobberMemory();
    }
}

std::vector<double>::value_type fastest (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }
} // namespace

// The machine is shared: with --benchmark_repetitions the fastest run is the figure to read.
BENCHMARK (paintWholeWindow)
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", fastest);
BENCHMARK (paintWholeWindowAfterEveryControlMoved)
    ->DenseRange (0, 2)
    ->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", fastest);
BENCHMARK (paintAtANewSize)
    ->DenseRange (0, 2)
    ->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", fastest);
BENCHMARK (tickAndPaintMeterWindows)
    ->DenseRange (0, 2)
    ->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", fastest);
