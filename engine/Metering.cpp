// The seven meter readings, measured on each processed block.
#include "engine/PluginProcessor.h"

#include <cmath>

// Runs last in processBlock, on the limited audio. The RMS sums carry over from block to block
// until their window is full, while gain reduction and peaks are stored anew for each block.
void NVZarvelAudioProcessor::measureBlock (const juce::AudioBuffer<float>& buffer,
                                           int numChannels,
                                           int numSamples,
                                           float smallestGain)
{
    const int measured = juce::jmin (numChannels, 2);

    // Each channel's squares are summed one after another; in stereo the two sums run side by side.
    if (measured == 2)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        float sumLeft = rmsSumSquares[0], sumRight = rmsSumSquares[1];

        for (int i = 0; i < numSamples; ++i)
        {
            sumLeft += left[i] * left[i];
            sumRight += right[i] * right[i];
        }

        rmsSumSquares = { sumLeft, sumRight };
    }
    else
    {
        const auto* samples = buffer.getReadPointer (0);
        float sum = rmsSumSquares[0];

        for (int i = 0; i < numSamples; ++i)
            sum += samples[i] * samples[i];

        rmsSumSquares[0] = sum;
    }

    rmsSampleCount += numSamples;

    // The window closes at the end of a block, so it can run long; dividing by the real count
    // keeps the mean right. At 48 kHz the window is 4800 samples, and blocks of 512 close it at
    // 5120.
    if (rmsSampleCount >= rmsWindowSamples)
    {
        std::atomic<float>* readings[] = { &rmsLeftDb, &rmsRightDb };

        for (size_t c = 0; c < 2; ++c)
        {
            const float r = std::sqrt (rmsSumSquares[c] / (float) rmsSampleCount);
            // Silence would give a logarithm of zero, so it reads -96. A channel whose sum stayed
            // at zero, such as the right one in mono, reads the same.
            readings[c]->store (r > 0.0f ? 20.0f * std::log10 (r) : -96.0f);
            rmsSumSquares[c] = 0.0f;
        }

        rmsSampleCount = 0;
    }

    // A smallest gain of 0.5 gives about -6.02 dB here and a reading of 6.02; a gain of zero stops
    // at -100 and reads 100. Both sides get the same figure because the gain is linked.
    const float gainDbValue = smallestGain > 0.0f ? juce::jmax (20.0f * std::log10 (smallestGain), -100.0f) : -100.0f;
    gainReductionLeftDb.store (0.0f - gainDbValue); // never -0 for no reduction
    gainReductionRightDb.store (0.0f - gainDbValue);

    std::atomic<float>* peakReadings[] = { &truePeakLeftDb, &truePeakRightDb };

    for (int c = 0; c < measured; ++c)
    {
        const float peak = truePeakMeters[(size_t) c].process (buffer.getReadPointer (c), (size_t) numSamples);
        peakReadings[c]->store (peak > 0.0f ? (float) (20.0 * std::log10 ((double) peak)) : -96.0f);
    }

    // A reading after every block; mono blocks leave it as it was.
    if (shortTermMeter.isPrepared() && numChannels >= 2)
    {
        shortTermMeter.process (buffer.getReadPointer (0), buffer.getReadPointer (1), (size_t) numSamples);
        shortTermLufs.store ((float) shortTermMeter.loudness());
    }
}
