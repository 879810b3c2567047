// Samples a faulty host or plug-in upstream may send: the output stays finite and under the ceiling, and
// is exactly what the chain gives for the input made safe (silence for NaN and infinities, the bound for
// absurd levels), so nothing lingers once the bad samples have passed.
#include "dsp/Sanitise.h"
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"
#include "support/Signals.h"
#include "support/TruePeak.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_support;

namespace
{
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float pinf = std::numeric_limits<float>::infinity();
// Finite, so it passes an isfinite() test, yet any gain clearly above 1 turns it into infinity.
constexpr float big = std::numeric_limits<float>::max();

// One run of bad samples to write over good audio. start + length must stay within the buffer,
// since inject() does not check it.
struct Hostile
{
    const char* what;
    int channel; // -1: both
    int start, length;
    float value; // alternates in sign when `alternate`
    bool alternate;
};

// The runs are placed against the 512-sample blocks that limit() renders. 12288 is 24 * 512, so
// that case fills exactly one block, while the runs at 12000 lie inside the block before it. The
// case at 0 meets a processor that has no earlier audio in its delays.
const Hostile hostileCases[] = {
    { "one NaN in the left channel", 0, 12000, 1, qnan, false },
    { "+inf in the right channel", 1, 12000, 1, pinf, false },
    { "-inf in both channels", -1, 12000, 1, -pinf, false },
    { "3.4e38, which the input gain overflows", 0, 12000, 1, 3.4e38f, false },
    { "-FLT_MAX in the right channel", 1, 12000, 1, -big, false },
    { "a whole block of NaN in both channels", -1, 12288, 512, qnan, false },
    { "64 samples of +-FLT_MAX", -1, 12000, 64, big, true },
    { "a NaN as the very first sample", 0, 0, 1, qnan, false },
};

juce::AudioBuffer<float> music (int n)
{
    juce::AudioBuffer<float> buffer (2, n);
    for (int c = 0; c < 2; ++c)
    {
        // Each channel passes its own last argument, 11 or 12, and both are fixed, so every run
        // starts from the same music.
        const auto mix = zsig::hotMix (48000.0, (std::size_t) n, 1.0f, (std::uint64_t) (11 + c));
        buffer.copyFrom (c, 0, mix.data(), n);
    }
    return buffer;
}

// Takes the audio by value, so the caller's clean copy can be used again for the next case. With
// `alternate` the sign follows the position within the run: even offsets get value, odd ones
// -value.
juce::AudioBuffer<float> inject (juce::AudioBuffer<float> audio, const Hostile& h)
{
    for (int c = 0; c < 2; ++c)
        if (h.channel < 0 || h.channel == c)
            for (int i = 0; i < h.length; ++i)
                audio.setSample (c, h.start + i, h.alternate && i % 2 ? -h.value : h.value);
    return audio;
}

// Builds a new processor on each call, so the hostile and the safe render start from the same
// state and can differ only through their input.
juce::AudioBuffer<float> limit (const juce::AudioBuffer<float>& input, bool air, bool truePeak, float gain)
{
    NVZarvelAudioProcessor processor;
    setParameter (processor, airID, air ? 1.0f : 0.0f);
    setParameter (processor, truePeakID, truePeak ? 1.0f : 0.0f);
    setParameter (processor, gainID, gain);
    prepareStereo (processor, 48000.0, 512);
    return render (processor, input, 512);
}
} // namespace

TEST (NonFinite, SanitiseSilencesNonFiniteAndClampsAbsurdLevels)
{
    // Besides the bad values, the list holds what must pass unchanged: -2.0, which is over full
    // scale but not absurd, the bound itself, and 1.0e-40, which is too small for a normal float
    // but still finite.
    float x[] = { 0.5f, -2.0f, qnan, pinf, -pinf, 3.4e38f, -big, zdsp::kInputBound, -1.0e7f, 1.0e-40f };
    zdsp::sanitise (x, std::size (x));
    const float expected[] = { 0.5f, -2.0f, 0.0f, 0.0f, 0.0f, zdsp::kInputBound, -zdsp::kInputBound, zdsp::kInputBound, -zdsp::kInputBound, 1.0e-40f };
    for (size_t i = 0; i < std::size (x); ++i)
        EXPECT_EQ (x[i], expected[i]) << i;
}

TEST (NonFinite, HostileSamplesGiveFiniteLimitedOutputAndLeaveNoTrace)
{
    // limit() never sets the ceiling, so this is the processor's initial -0.1 dB, a gain of about
    // 0.989.
    const float ceiling = juce::Decibels::decibelsToGain (-0.1f);
    const auto clean = music (48000);
    const TruePeak16x meter;

    for (const auto& h : hostileCases)
        for (const bool air : { true, false })
            for (const bool truePeak : { true, false })
            {
                SCOPED_TRACE (juce::String (h.what) + (air ? ", Air on" : ", Air off") + (truePeak ? ", True Peak on" : ", True Peak off"));
                const auto hostile = inject (clean, h);
                // Made from the hostile input, not from the clean music: clamped samples stay in
                // as very loud ones, and the limiter has to react to them in both renders.
                auto safe = hostile;
                for (int c = 0; c < 2; ++c)
                    zdsp::sanitise (safe.getWritePointer (c), (size_t) safe.getNumSamples());

                const auto output = limit (hostile, air, truePeak, 12.0f);
                const auto expected = limit (safe, air, truePeak, 12.0f);

                // Counted first and checked once per combination, as a bad render could otherwise
                // report a failure for each of its 96000 samples.
                int nonFinite = 0, over = 0, different = 0;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < output.getNumSamples(); ++i)
                    {
                        const float v = output.getSample (c, i);
                        nonFinite += std::isfinite (v) ? 0 : 1;
                        // The good case is the one tested for, here and in the next line. Every
                        // comparison with NaN is false, so a NaN counts as over and as different;
                        // testing for > would let it through.
                        over += std::abs (v) <= ceiling ? 0 : 1;
                        different += std::abs (v - expected.getSample (c, i)) <= 1.0e-6f ? 0 : 1;
                    }
                EXPECT_EQ (nonFinite, 0);
                EXPECT_EQ (over, 0);
                EXPECT_EQ (different, 0) << "the chain must behave as if it had been given the safe input";
                if (truePeak)
                {
                    // The meter reads between the samples, so it gets 0.1 dB of tolerance over the
                    // ceiling: the limit is 0 dB. With True Peak off only the sample values are
                    // held to the ceiling.
                    EXPECT_LE (meter.peakDb (output), -0.1 + 0.1);
                }
            }
}
