#pragma once

#include "dsp/Oversampler.h"
#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

// Reaches the processor's private hand-over state, to set up the thread interleavings a test needs.
struct ProcessorTestAccess
{
    // Changes the tree the way another thread does whose listener call has not come through yet.
    static void setSilently (NVZarvelAudioProcessor& p, const juce::String& id, float plainValue)
    {
        p.apvts.removeParameterListener (id, &p);
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        p.apvts.addParameterListener (id, &p);
    }
    static int compensationDelay (NVZarvelAudioProcessor& p) { return p.compensationDelay; }
    static std::size_t limiterLookahead (NVZarvelAudioProcessor& p) { return p.limiters[0].get_latency(); }
    static int airLatency (NVZarvelAudioProcessor& p) { return p.airEQ.getLatencySamples(); }
    static zdsp::EQBand airBand (NVZarvelAudioProcessor& p) { return p.airEQ.getBand(); }
    // Runs the metering stage on a block with a chosen smallest gain.
    static void measureWithGain (NVZarvelAudioProcessor& p, const juce::AudioBuffer<float>& block, float smallestGain)
    {
        p.measureBlock (block, block.getNumChannels(), block.getNumSamples(), smallestGain);
    }
    static bool airIdle (NVZarvelAudioProcessor& p) { return p.airEQ.getRebuildState() == zdsp::LinearPhaseEQ::RebuildState::idle; }
    static zdsp::LinearPhaseEQ::RebuildState airRebuildState (NVZarvelAudioProcessor& p) { return p.airEQ.getRebuildState(); }
    static std::mutex& airTransferLock (NVZarvelAudioProcessor& p) { return p.airEQ.transferLockForTesting(); }
};

namespace testing_support
{
inline int oversamplerLatency (double sampleRate)
{
    zdsp::Oversampler oversampler;
    oversampler.init();
    oversampler.set_sample_rate ((std::size_t) sampleRate);
    oversampler.set_mode (zdsp::Oversampler::kUpsample4x);
    oversampler.update_settings();
    return (int) oversampler.latency();
}

// The compensation delay with True Peak on, less the lookahead's share: the upsampler's latency and
// the sample the gain smoother holds back.
inline int truePeakFixedDelay (double sampleRate)
{
    return oversamplerLatency (sampleRate) + zdsp::GainSmoother::kLatency;
}

inline void prepareStereo (NVZarvelAudioProcessor& processor, double sampleRate, int blockSize, int channels = 2)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// Runs `input` through the processor in blocks of `blockSize` (the last one shorter); `beforeBlock`
// runs ahead of each block with the block's start position.
inline juce::AudioBuffer<float> render (juce::AudioProcessor& processor,
                                        const juce::AudioBuffer<float>& input,
                                        int blockSize,
                                        bool bypassed = false,
                                        const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, input.getNumSamples() - start);
        if (beforeBlock)
            beforeBlock (start);

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        if (bypassed)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
    }
    return output;
}

inline float peakOf (const juce::AudioBuffer<float>& buffer, int start = 0)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            peak = juce::jmax (peak, std::abs (buffer.getSample (c, i)));
    return peak;
}

inline float toDb (float linear) { return 20.0f * std::log10 (linear); }
} // namespace testing_support
