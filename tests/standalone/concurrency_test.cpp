// Parameters hammered from two threads, state saved from a third, audio on a fourth. Run under
// ThreadSanitizer (-DZARVEL_TSAN=ON) this must give no report; in other builds it must not crash.
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (Concurrency, ParametersStateAndAudioOnFourThreads)
{
    NVZarvelAudioProcessor processor;
    prepareStereo (processor, 48000.0, 256);
    std::atomic<bool> running { true };

    auto hammer = [&] (int seed)
    {
        juce::Random random (seed);
        while (running)
        {
            auto* parameter = processor.apvts.getParameter (*allParameterIDs[random.nextInt (8)]);
            parameter->setValueNotifyingHost (random.nextFloat());
        }
    };

    std::thread first (hammer, 1), second (hammer, 2);
    std::thread saver ([&]
                       {
                           while (running)
                           {
                               auto chunk = saveState (processor);
                               ASSERT_GT (chunk.getSize(), 9u);
                           } });

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           for (int b = 0; b < 3000; ++b)
                           {
                               for (int c = 0; c < 2; ++c)
                                   for (int i = 0; i < 256; ++i)
                                       buffer.setSample (c, i, 2.0f * std::sin (0.01f * (float) (b * 256 + i)));
                               processor.processBlock (buffer, midi);
                               for (int c = 0; c < 2; ++c)
                                   for (int i = 0; i < 256; ++i)
                                       ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
                           } });

    audio.join();
    running = false;
    first.join();
    second.join();
    saver.join();

    // Once the threads are quiet, one more block brings everything in line with the tree.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (processor.gainDb.load(), parameterValue (processor, gainID));
    EXPECT_FLOAT_EQ (processor.lookaheadMs.load(), parameterValue (processor, lookaheadID));
}
