// The same input and settings give the same bits: run after run, whatever the block size (within float
// rounding), and whatever the equaliser's rebuild thread is doing when Air changes.
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace testing_support;

namespace
{
juce::AudioBuffer<float> hotStereo (int length)
{
    const auto left = zsig::hotMix (48000.0, (std::size_t) length, 4.0f, 1);
    const auto right = zsig::hotMix (48000.0, (std::size_t) length, 4.0f, 2);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.copyFrom (0, 0, left.data(), length);
    buffer.copyFrom (1, 0, right.data(), length);
    return buffer;
}

// A new processor for each call keeps one render's delays and gain state out of the next. Air is
// set before preparation, so it holds from the first sample instead of arriving as a change during
// the render.
juce::AudioBuffer<float> rendered (const juce::AudioBuffer<float>& input, bool air, int block)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, air ? 1.0f : 0.0f);
    prepareStereo (processor, 48000.0, block);
    return render (processor, input, block);
}

// Stricter than comparing floats with ==, as 0.0 and -0.0 count as different. Both buffers need
// two channels, and b must be at least as long as a.
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}
} // namespace

TEST (Determinism, SameInputAndSettingsGiveTheSameBitsRunAfterRun)
{
    const auto input = hotStereo (48000);
    for (const bool air : { true, false })
        EXPECT_TRUE (sameBits (rendered (input, air, 512), rendered (input, air, 512))) << "air " << air;
}

TEST (Determinism, BlockSizeDoesNotChangeTheOutputWithAirOnOrOff)
{
    // 24000 samples are not a whole number of 512 or 4096 sample blocks, so uneven lengths are
    // covered along with the extremes of block size.
    const auto input = hotStereo (24000);
    for (const bool air : { true, false })
    {
        const auto reference = rendered (input, air, 512);
        for (const int block : { 1, 64, 4096 })
            EXPECT_LE (largestDifference (rendered (input, air, block), reference), 1e-6f) << "air " << air << ", block " << block;
    }
}

// Air switched at the same blocks: once with the equaliser's thread finishing every rebuild before the next
// block, once with its rebuilds held up behind the transfer lock for the whole render.
TEST (Determinism, AirChangesGiveTheSameBitsWhateverTheRebuildThreadDoes)
{
    const int block = 256;
    const auto input = hotStereo (40 * block);
    auto toggled = [&] (bool threadHeldUp)
    {
        NVZarvelAudioProcessor processor;
        setParameter (processor, airID, 0.0f);
        prepareStereo (processor, 48000.0, block);
        // Declared after the processor, so it is destroyed first and the lock is released before
        // the processor is torn down. It starts unlocked and is taken after preparation, in the
        // held-up run alone.
        std::unique_lock<std::mutex> heldUp (ProcessorTestAccess::airTransferLock (processor), std::defer_lock);
        if (threadHeldUp)
            heldUp.lock();

        return render (processor, input, block, false, [&] (int start)
                       {
                           // Waits for the rebuild left by an earlier change before making the
                           // next one, up to 500 sleeps of 2 ms, about a second. The held-up run
                           // must skip this, as its rebuild cannot finish while the lock is held.
                           if (! threadHeldUp)
                               for (int i = 0; i < 500 && ProcessorTestAccess::airRebuildState (processor) == zdsp::LinearPhaseEQ::RebuildState::needed; ++i)
                                   std::this_thread::sleep_for (std::chrono::milliseconds (2));
                           // Air is on for blocks 2 to 11 and again for block 20 alone. The single
                           // block turns Air off right after turning it on, the case where a late
                           // rebuild could most easily show in the output.
                           const int k = start / block;
                           if (k == 2 || k == 20)
                               setParameter (processor, airID, 1.0f);
                           if (k == 12 || k == 21)
                               setParameter (processor, airID, 0.0f); });
    };
    const auto inTime = toggled (false), heldUp = toggled (true);
    EXPECT_TRUE (sameBits (inTime, heldUp));
    // Without this check the test would also pass if Air never took effect in either run.
    EXPECT_FALSE (sameBits (inTime, rendered (input, false, block))); // Air was heard
}
