/*
 * Declares the processor that limits the audio, meters the result and answers the host. Parameter
 * changes reach the audio thread in two steps: parameterChanged refreshes the atomic mirrors and
 * raises flags, and applyPendingChanges takes the flags at the start of the next block. A block
 * then runs through airEQ, the limiters that compute gain curves, and the compensation delay,
 * where the linked gain is applied. prepareToPlay has to run before processing, since it sizes the
 * buffers and sets the rates and delays.
 */
#pragma once

#include "dsp/GainSmoother.h"
#include "dsp/LinearPhaseEQ.h"
#include "dsp/Limiter.h"
#include "dsp/Oversampler.h"
#include "dsp/ShortTermLoudness.h"
#include "dsp/TruePeakMeter.h"
#include "engine/BlockDelay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

class NVZarvelAudioProcessor : public juce::AudioProcessor
    , private juce::AudioProcessorValueTreeState::Listener
{
public:
    NVZarvelAudioProcessor();
    ~NVZarvelAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void updateParameters();
    // Maps the mode parameter's index to the limiter's own mode number; an index outside 1 to 4
    // gives 1.
    static int limiterModeFor (int index);
    static void airPrototypeSetter (zdsp::PrototypeEQ& prototype, const zdsp::EQBand& band);

    juce::AudioProcessorValueTreeState apvts;

private:
    // Updates the mirrors before raising any flag, so whoever takes a flag finds values at least
    // as new as the change.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void applyLimiterSettings (bool immediateThreshold);
    void applyPendingChanges();
    // Sets the limiters' rate first, because the delays and the reported latency are computed from
    // the lookahead they then report.
    void applyLatency (bool truePeak);
    // False means the band was not taken; applyPendingChanges then raises the flag again and
    // retries in the next block.
    bool updateAirBand();

    struct ParameterValues
    {
        float gain, ceiling, release, attack, lookahead;
        bool air, truePeak;
        int mode;

        // Exact comparison of floats works here because the mirrors are plain copies of the tree's
        // values, with no arithmetic in between.
        bool operator== (const ParameterValues& other) const
        {
            return gain == other.gain && ceiling == other.ceiling && release == other.release && attack == other.attack && lookahead == other.lookahead && air == other.air && truePeak == other.truePeak && mode == other.mode;
        }
    };
    ParameterValues readParameterTree() const;
    // prepareToPlay compares this with readParameterTree to find a change that arrived while it
    // ran.
    ParameterValues readMirrors() const;
    void measureBlock (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int gainLength);

public:
    // Working copies of the parameters; the signal chain reads only these.
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> ceilingDb { -0.1f };
    std::atomic<float> releasePercent { 100.0f };
    std::atomic<float> attackPercent { 100.0f };
    std::atomic<float> lookaheadMs { 5.0f };
    std::atomic<bool> airEnabled { true };
    std::atomic<bool> truePeakEnabled { true };

private:
    // Set in prepareToPlay and kept so that applyLatency can change the limiters' rate when True
    // Peak is switched during playback.
    double currentSampleRate = 44100.0;

public:
    std::atomic<int> modeIndex { 0 };

private:
    // One per channel, always given the same settings; the latency is read from the first and
    // stands for both.
    std::array<zdsp::Limiter, 2> limiters;
    std::array<zdsp::Oversampler, 2> oversamplers;
    // Holds each channel's gain curve. Sized for four values per host sample, so a block of 512
    // needs 2048, and enlarged in processBlock if a longer block arrives.
    juce::AudioBuffer<float> gainBuffer;
    // Used twice in a block: first for the upsampled audio the limiters listen to, then its first
    // channel for the linked gain.
    juce::AudioBuffer<float> oversampledBuffer;
    BlockDelay delayLines; // both channels' compensation delay
    zdsp::GainSmoother gainSmoother;
    zdsp::LinearPhaseEQ airEQ;

public:
    // Meter readings, written once per block by the audio thread.
    std::atomic<float> gainReductionLeftDb { 0.0f };
    std::atomic<float> gainReductionRightDb { 0.0f };
    std::atomic<float> truePeakLeftDb { -96.0f };
    std::atomic<float> truePeakRightDb { -96.0f };
    std::atomic<float> shortTermLufs { -96.0f };
    // Stored when an RMS window of about 100 ms closes, and held in between.
    std::atomic<float> rmsLeftDb { -96.0f };
    std::atomic<float> rmsRightDb { -96.0f };

private:
    // Raised by a change of lookahead or True Peak, as these move the delay; the other parameters
    // leave it down.
    std::atomic<bool> latencyNeedsUpdate { false };
    std::atomic<bool> limiterSettingsNeedUpdate { false };
    std::atomic<bool> airBandNeedsUpdate { false };
    // Set near the end of prepareToPlay. Until then parameterChanged returns early and
    // processBlockBypassed leaves the buffer as it is.
    std::atomic<bool> isPrepared { false };

    std::array<float, 2> rmsSumSquares { 0.0f, 0.0f };
    // Samples summed since the last RMS reading; it can pass rmsWindowSamples by part of a block.
    int rmsSampleCount = 0;
    int rmsWindowSamples = 0;
    std::array<zdsp::TruePeakMeter, 2> truePeakMeters;
    zdsp::ShortTermLoudness shortTermMeter;

    // Audio-thread state: the True Peak setting the limiters' rate and the delays were last set for, the
    // delay in host samples, and the dry path that keeps bypassed audio in time with processed audio.
    bool limitersAtTruePeakRate = true;
    int compensationDelay = 0;
    // Its delay is the full reported latency, the equaliser's included, whereas delayLines covers
    // just the part after the equaliser.
    BlockDelay bypassDelay;

public:
    // Held while the host's copy of the tree is taken or the tree is replaced, and around "presetName".
    juce::CriticalSection stateLock;

private:
    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NVZarvelAudioProcessor)
};
