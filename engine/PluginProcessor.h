#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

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
    using juce::AudioProcessor::processBlock;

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

    juce::AudioProcessorValueTreeState apvts;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;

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
    double currentSampleRate = 44100.0;

public:
    std::atomic<int> modeIndex { 0 };

    // Meter readings, written once per block by the audio thread.
    std::atomic<float> gainReductionLeftDb { 0.0f };
    std::atomic<float> gainReductionRightDb { 0.0f };
    std::atomic<float> truePeakLeftDb { -96.0f };
    std::atomic<float> truePeakRightDb { -96.0f };
    std::atomic<float> shortTermLufs { -96.0f };
    std::atomic<float> rmsLeftDb { -96.0f };
    std::atomic<float> rmsRightDb { -96.0f };

private:
    std::atomic<bool> latencyNeedsUpdate { false };
    std::atomic<bool> limiterSettingsNeedUpdate { false };
    std::atomic<bool> airBandNeedsUpdate { false };
    std::atomic<bool> isPrepared { false };

public:
    // Held while the host's copy of the tree is taken or the tree is replaced, and around "presetName".
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NVZarvelAudioProcessor)
};
