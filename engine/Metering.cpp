// The seven meter readings, measured on each processed block.
#include "engine/PluginProcessor.h"

#include <ebur128.h>

#include <cmath>

// Works from the audio in buffer and the gains in gainBuffer, and publishes through atomics. With
// one channel the right RMS sum stays zero and reads -96, while the right true peak and the
// loudness keep their last values.
void NVZarvelAudioProcessor::measureBlock (const juce::AudioBuffer<float>& buffer,
                                           int numChannels,
                                           int numSamples,
                                           int gainLength)
{
    const int measured = juce::jmin (numChannels, 2);

    for (int c = 0; c < measured; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        float sum = rmsSumSquares[(size_t) c];

        for (int i = 0; i < numSamples; ++i)
            sum += samples[i] * samples[i];

        rmsSumSquares[(size_t) c] = sum;
    }

    rmsSampleCount += numSamples;

    // The window closes on a block boundary, so it can run long: 4410 samples with blocks of 512
    // closes at 4608. Dividing by the real count keeps the mean right.
    if (rmsSampleCount >= rmsWindowSamples)
    {
        std::atomic<float>* readings[] = { &rmsLeftDb, &rmsRightDb };

        for (size_t c = 0; c < 2; ++c)
        {
            const float r = std::sqrt (rmsSumSquares[c] / (float) rmsSampleCount);
            // An RMS of 0.5 reads about -6.02 dB. Zero is handled apart because its logarithm is
            // minus infinity.
            readings[c]->store (r > 0.0f ? 20.0f * std::log10 (r) : -96.0f);
            rmsSumSquares[c] = 0.0f;
        }

        rmsSampleCount = 0;
    }

    // Starting from 1 means gains above 1 do not count. The smallest gain of both channels goes to
    // both readings, so 0.5 in either one shows as about 6.02 dB of reduction.
    float smallestGain = 1.0f;
    for (int c = 0; c < measured; ++c)
    {
        const auto* gain = gainBuffer.getReadPointer (c);
        for (int i = 0; i < gainLength; ++i)
            smallestGain = juce::jmin (smallestGain, gain[i]);
    }

    const float gainDbValue = smallestGain > 0.0f ? juce::jmax (20.0f * std::log10 (smallestGain), -100.0f) : -100.0f;
    gainReductionLeftDb.store (0.0f - gainDbValue); // never -0 for no reduction
    gainReductionRightDb.store (0.0f - gainDbValue);

    std::atomic<float>* peakReadings[] = { &truePeakLeftDb, &truePeakRightDb };

    for (int c = 0; c < measured; ++c)
    {
        auto* state = truePeakStates[(size_t) c];

        if (state == nullptr)
            continue;

        ebur128_add_frames_float (state, buffer.getReadPointer (c), (size_t) numSamples);

        // The library reports the peak of the last add call only, so this must follow it and gives
        // the current block's peak. Each channel has its own state, hence index 0.
        double peak = 0.0;
        const bool ok = ebur128_prev_true_peak (state, 0, &peak) == EBUR128_SUCCESS;
        peakReadings[c]->store (ok && peak > 0.0 ? (float) (20.0 * std::log10 (peak)) : -96.0f);
    }

    if (shortTermState != nullptr && numChannels >= 2)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        // The library wants the channels interleaved, so this buffer must hold at least 2 *
        // numSamples floats.
        auto* frames = interleaveBuffer.data();

        for (int i = 0; i < numSamples; ++i)
        {
            frames[2 * i] = left[i];
            frames[2 * i + 1] = right[i];
        }

        ebur128_add_frames_float (shortTermState, frames, (size_t) numSamples);

        // The library sums its whole 3-second window on every query, so asking once per block costs
        // more than the rest of the chain at small blocks. A reading per tenth of a second matches the
        // meters' 10 Hz refresh and the RMS window.
        loudnessSamplesSinceReading += numSamples;

        if (loudnessSamplesSinceReading >= rmsWindowSamples)
        {
            // Starts again from zero, so samples beyond the threshold do not shorten the next
            // interval.
            loudnessSamplesSinceReading = 0;

            double loudness = -96.0;
            if (ebur128_loudness_shortterm (shortTermState, &loudness) != EBUR128_SUCCESS)
                loudness = -96.0;

            shortTermLufs.store ((float) loudness);
        }
    }
}
