// Preparation, the hand-over of parameter changes to the audio thread, and block processing.
#include "engine/PluginProcessor.h"

#include "engine/Parameters.h"

#include "dsp/Sanitise.h"

namespace
{
constexpr float maxLookaheadMs = 20.0f;

// With True Peak on, the gain is computed at 4x but applied at the host rate, where a gain that moves
// within a few samples turns loud, bright audio into inter-sample peaks over the ceiling. So the
// limiters' ramps last at least 64 host samples and hold the full reduction 2 host samples on each
// side of a peak (both inside the lookahead), and the linked gain rises by at most 0.3 dB a sample.
constexpr std::size_t truePeakRampFloor = 4 * 64, truePeakHoldFloor = 4 * 2;
constexpr float truePeakMaxRiseDb = 0.3f;

// The Air band's two states; only the gain and the switch differ.
zdsp::EQBand airBand (bool on)
{
    return { 12000.0f, 0.707f, on ? 1.2f : 0.0f, 0, on };
}

std::size_t limiterRate (double sampleRate, bool truePeak)
{
    return truePeak ? (std::size_t) (4.0 * sampleRate) : (std::size_t) sampleRate;
}
} // namespace

int NVZarvelAudioProcessor::limiterModeFor (int index)
{
    static constexpr int kLimiterModeTable[] = { 0, 5, 4, 8 };
    return index >= 1 && index <= 4 ? kLimiterModeTable[index - 1] : 1;
}

void NVZarvelAudioProcessor::airPrototypeSetter (zdsp::PrototypeEQ& prototype, const zdsp::EQBand& band)
{
    auto& bell = prototype.getBand (0);
    bell.setCutoffFrequency (band.frequency);
    bell.setQValue (band.q);
    bell.setGain (juce::Decibels::decibelsToGain (band.gainDb));
    bell.setFilterType (band.filterType);
    bell.setOnOff (band.on);
}

void NVZarvelAudioProcessor::applyLimiterSettings (bool immediateThreshold)
{
    const float ceiling = ceilingDb.load();
    const float lookahead = lookaheadMs.load();
    const float threshold = juce::Decibels::decibelsToGain (ceiling);
    const float attack = attackPercent.load() * 0.01f * lookahead;
    const float release = releasePercent.load() * 0.01f * lookahead * 2.0f;
    const int mode = limiterModeFor (modeIndex.load());

    for (auto& limiter : limiters)
    {
        limiter.set_threshold (threshold, immediateThreshold);
        limiter.set_lookahead (lookahead);
        limiter.set_attack (attack);
        limiter.set_release (release);
        limiter.set_knee (1.0f);
        limiter.set_alr (false);
        limiter.set_mode (mode);
    }

    for (auto& limiter : limiters)
        limiter.update_settings();
}

// Sets the limiters' rate for the True Peak state and the delays and latency that match their lookahead.
void NVZarvelAudioProcessor::applyLatency (bool truePeak)
{
    for (auto& limiter : limiters)
    {
        limiter.set_sample_rate (limiterRate (currentSampleRate, truePeak));
        limiter.set_floors (truePeak ? truePeakRampFloor : 0, truePeak ? truePeakHoldFloor : 0);
    }

    const int lookaheadSamples = (int) limiters[0].get_latency();
    compensationDelay = truePeak ? (int) oversamplers[0].latency() + lookaheadSamples / 4 + zdsp::GainSmoother::kLatency
                                 : lookaheadSamples;
    limitersAtTruePeakRate = truePeak;
    gainSmoother.reset();

    const int latency = airEQ.getLatencySamples() + compensationDelay;
    setLatencySamples (latency);
    bypassDelay.setDelay (latency);

    delayLines.setDelay (compensationDelay);
    delayLines.clear();
}

bool NVZarvelAudioProcessor::updateAirBand()
{
    return airEQ.setBand (airBand (airEnabled.load()));
}

void NVZarvelAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);

    updateParameters();
    currentSampleRate = sampleRate;

    const bool truePeak = truePeakEnabled.load();
    const auto maxRate = limiterRate (sampleRate, true);

    for (auto& limiter : limiters)
    {
        limiter.init ((float) maxRate, maxLookaheadMs);
        limiter.set_sample_rate (limiterRate (sampleRate, truePeak));
    }

    applyLimiterSettings (true);

    for (auto& oversampler : oversamplers)
    {
        oversampler.init();
        oversampler.set_sample_rate ((std::size_t) sampleRate);
        oversampler.set_mode (zdsp::Oversampler::kUpsample4x);
        oversampler.update_settings();
    }

    gainBuffer.setSize (2, 4 * maxBlock);
    oversampledBuffer.setSize (2, 4 * maxBlock);

    const int maxLookaheadSamples = (int) ((float) maxRate * 0.020000001f);
    const int maxDelay = maxLookaheadSamples / 4 + 63;

    delayLines.prepare (maxDelay, maxBlock);
    gainSmoother.set_max_rise_db (truePeakMaxRiseDb);

    for (auto& meter : truePeakMeters)
        meter.reset();
    shortTermMeter.prepare (sampleRate);

    rmsWindowSamples = (int) (0.1 * sampleRate);
    rmsSumSquares = { 0.0f, 0.0f };
    rmsSampleCount = 0;

    // Prepared with the band Air asks for, so a render starts with Air at once rather than after a rebuild.
    airEQ.prepare ({ sampleRate, maxBlock, getTotalNumInputChannels() }, airBand (airEnabled.load()));
    updateAirBand();

    bypassDelay.prepare (airEQ.getLatencySamples() + maxDelay, maxBlock);
    applyLatency (truePeak);

    isPrepared = true;

    // A change that landed while we prepared saw the processor unprepared and raised nothing: hand it over.
    if (! (readMirrors() == readParameterTree()))
    {
        limiterSettingsNeedUpdate = true;
        latencyNeedsUpdate = true;
        airBandNeedsUpdate = true;
    }
}

void NVZarvelAudioProcessor::releaseResources()
{
    isPrepared = false;
}

void NVZarvelAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (! isPrepared)
        return;

    updateParameters();
    limiterSettingsNeedUpdate = true;

    if (parameterID == lookaheadID || parameterID == truePeakID)
        latencyNeedsUpdate = true;

    if (parameterID == airID)
        airBandNeedsUpdate = true;
}

void NVZarvelAudioProcessor::applyPendingChanges()
{
    const bool latencyRaised = latencyNeedsUpdate.exchange (false);
    const bool settingsRaised = limiterSettingsNeedUpdate.exchange (false);
    const bool airRaised = airBandNeedsUpdate.exchange (false);

    // Two threads changing parameters at once can each leave mirrors from their own earlier read; the tree
    // holds the last word.
    if (latencyRaised || settingsRaised || airRaised)
        updateParameters();

    const auto lookaheadBefore = limiters[0].get_latency();

    if (settingsRaised)
        applyLimiterSettings (false);

    // The delay must follow the limiters' lookahead in the same block, or gain and audio part for a block.
    const bool truePeak = truePeakEnabled.load();

    if (latencyRaised || limiters[0].get_latency() != lookaheadBefore || truePeak != limitersAtTruePeakRate)
        applyLatency (truePeak);

    if (airRaised && ! updateAirBand())
        airBandNeedsUpdate = true;
}

void NVZarvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ch = juce::jmin (buffer.getNumChannels(), 2);

    if (n <= 0 || ch <= 0)
        return;

    applyPendingChanges();

    // One True Peak state for the whole block: the one the limiters' rate and the delays were set for.
    const bool truePeak = limitersAtTruePeakRate;
    const int gainLength = truePeak ? 4 * n : n;

    if (4 * n > gainBuffer.getNumSamples())
    {
        gainBuffer.setSize (2, 4 * n, false, false, true);
        oversampledBuffer.setSize (2, 4 * n, false, false, true);
    }

    bypassDelay.write (buffer.getArrayOfReadPointers(), ch, n);

    // A host can hand us NaN, infinities or absurd levels; one such sample would spread through the
    // equaliser into both channels and stay in the output.
    for (int c = 0; c < ch; ++c)
        zdsp::sanitise (buffer.getWritePointer (c), (std::size_t) n);

    const float inputGain = juce::Decibels::decibelsToGain (gainDb.load());
    if (inputGain != 1.0f)
        buffer.applyGain (0, n, inputGain);

    airEQ.processBlock (buffer.getArrayOfWritePointers(), ch, n);

    // The limiters write every value of their curves.
    for (int c = 0; c < ch; ++c)
    {
        auto* gain = gainBuffer.getWritePointer (c);

        if (truePeak)
        {
            auto* upsampled = oversampledBuffer.getWritePointer (c);
            oversamplers[(size_t) c].upsample (upsampled, buffer.getReadPointer (c), (std::size_t) n);
            limiters[(size_t) c].process (gain, upsampled, (std::size_t) gainLength);
        }
        else
        {
            limiters[(size_t) c].process (gain, buffer.getReadPointer (c), (std::size_t) n);
        }
    }

    // Linked gain: the smallest gain any channel asks for at each host sample. The side-chain buffer is
    // free again once the limiters have run.
    auto* linked = oversampledBuffer.getWritePointer (0);
    const auto* left = gainBuffer.getReadPointer (0);
    const auto* right = gainBuffer.getReadPointer (ch > 1 ? 1 : 0);

    if (truePeak)
        for (int i = 0; i < n; ++i)
        {
            const auto* l = left + 4 * i;
            const auto* r = right + 4 * i;
            linked[i] = std::min (std::min (std::min (l[0], l[1]), std::min (l[2], l[3])),
                                  std::min (std::min (r[0], r[1]), std::min (r[2], r[3])));
        }
    else
        for (int i = 0; i < n; ++i)
            linked[i] = std::min (left[i], right[i]);

    // Each linked value is the minimum of every curve at its sample, so this is the minimum of them all.
    const float smallestGain = juce::FloatVectorOperations::findMinimum (linked, n);

    if (truePeak)
        gainSmoother.process (linked, (std::size_t) n);

    delayLines.process (buffer.getArrayOfWritePointers(), ch, n);
    for (int c = 0; c < ch; ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), linked, n);

    measureBlock (buffer, ch, n, smallestGain);
}

void NVZarvelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int ch = juce::jmin (buffer.getNumChannels(), 2);

    if (n <= 0 || ch <= 0 || ! isPrepared)
        return;

    // Changes still reach the limiters and the reported latency, so the dry delay follows them.
    applyPendingChanges();
    bypassDelay.process (buffer.getArrayOfWritePointers(), ch, n);
}
