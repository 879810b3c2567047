// The whole processor per stereo frame, and the metering stage on its own.
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

namespace
{
// Two separately generated mono signals, told apart by their last argument, so the channels are
// not copies of each other.
juce::AudioBuffer<float> hotStereo (double rate, int length)
{
    const auto left = zsig::hotMix (rate, (std::size_t) length, 4.0f, 1);
    const auto right = zsig::hotMix (rate, (std::size_t) length, 4.0f, 2);
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        buffer.setSample (0, i, left[(size_t) i]);
        buffer.setSample (1, i, right[(size_t) i]);
    }
    return buffer;
}

// The next block of the mix into `buffer`, from the start again once the mix runs out.
void nextBlock (const juce::AudioBuffer<float>& mix, juce::AudioBuffer<float>& buffer, int& position)
{
    // A mix of 48000 frames gives 93 blocks of 512, up to 47616; the 384 left over are skipped.
    // The block must not be longer than the mix.
    const int block = buffer.getNumSamples();
    if (position + block > mix.getNumSamples())
        position = 0;
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, mix, c, position, block);
    position += block;
}

void BM_ProcessBlock (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const bool truePeak = state.range (1) != 0, air = state.range (2) != 0;
    NVZarvelAudioProcessor processor;
    // Both parameters are set before prepareStereo, so the preparation already runs with them.
    testing_support::setParameter (processor, truePeakID, truePeak ? 1.0f : 0.0f);
    testing_support::setParameter (processor, airID, air ? 1.0f : 0.0f);
    testing_support::prepareStereo (processor, 48000.0, block);

    const auto mix = hotStereo (48000.0, 48000);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        // processBlock writes its output over its input, so every round needs a fresh block. The
        // copy is timed along with it.
        nextBlock (mix, buffer, position);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // The rate flag divides the frames by the time and the invert flag turns that over into
    // seconds per frame: 1000 rounds of 512 frames in 51.2 ms make 1e-7, shown as 100n.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * block,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Calls the metering directly with a fixed gain of 0.5, without going through processBlock.
void BM_MeteringStage (benchmark::State& state)
{
    const int block = 512;
    NVZarvelAudioProcessor processor;
    testing_support::prepareStereo (processor, 48000.0, block);
    const auto mix = hotStereo (48000.0, 48000);
    juce::AudioBuffer<float> buffer (2, block);
    int position = 0;

    for (auto _ : state)
    {
        nextBlock (mix, buffer, position);
        ProcessorTestAccess::measureWithGain (processor, buffer, 0.5f);
    }
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * block,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A new instance's preparation at 48 kHz, True Peak and Air on. The first repetition is the process's
// first preparation (the one a render or a freshly loaded instance pays).
void BM_PrepareToPlay (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Construction and destruction stay outside the clock; only prepareStereo is timed, on a
        // processor that has never been prepared.
        state.PauseTiming();
        auto processor = std::make_unique<NVZarvelAudioProcessor>();
        state.ResumeTiming();
        testing_support::prepareStereo (*processor, 48000.0, 512);
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
} // namespace

// One iteration per repetition gives the first preparation a figure of its own, instead of
// blending it with later ones. For the same reason it is registered ahead of the other benchmarks
// here, which prepare processors too.
BENCHMARK (BM_PrepareToPlay)->Iterations (1)->Repetitions (5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessBlock)->ArgNames ({ "block", "truePeak", "air" })->Args ({ 512, 1, 1 })->Args ({ 512, 1, 0 })->Args ({ 512, 0, 0 })->Args ({ 64, 1, 1 })->Args ({ 4096, 1, 1 });
BENCHMARK (BM_MeteringStage);
