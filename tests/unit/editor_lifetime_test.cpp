// The window opened and closed again and again while audio runs and the host automates every
// parameter from a thread of its own. Run under the sanitizers, this is where a callback reaching a
// closed window, or a value crossing threads unguarded, is reported.
#include "editor_window.h"
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace editor_window;

TEST (WindowLifetime, OpensAndClosesAHundredTimesWhileAudioRunsAndTheHostAutomatesEverything)
{
    SyntheticPictures pictures;
    NVZarvelAudioProcessor processor;
    testing_support::prepareStereo (processor, 48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, changes { 0 };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; running; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.9f * std::sin (0.03f * (float) (b * 256 + i)));
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::yield();
        } });

    std::thread automation ([&]
                            {
        auto& parameters = processor.getParameters();
        for (int step = 0; running; ++step)
        {
            auto* parameter = parameters[step % parameters.size()];
            parameter->setValueNotifyingHost ((float) ((step * 7) % 11) / 10.0f);
            ++changes;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        } });

    for (int round = 0; round < 100; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setVisible (true);
        if (round % 3 == 1)
            editor->setSize (480 + round * 7, 270 + round * 3);

        // Long enough for timer ticks, attachment updates and queued mode steps to arrive; a painting
        // in between.
        const auto until = juce::Time::getMillisecondCounter() + 40;
        runMessageLoopUntil ([&]
                             { return juce::Time::getMillisecondCounter() >= until; });
        paintWindow (*editor);

        // Some rounds close with a mode step still queued.
        if (round % 2 == 0)
            EditorTestAccess::modeButton (dynamic_cast<NVZarvelAudioProcessorEditor&> (*editor), round % 5).triggerClick();
        editor.reset();
    }

    // Whatever was still queued for the closed windows arrives now, and must find nobody.
    const auto until = juce::Time::getMillisecondCounter() + 100;
    runMessageLoopUntil ([&]
                         { return juce::Time::getMillisecondCounter() >= until; });

    running = false;
    audio.join();
    automation.join();
    processor.releaseResources();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (changes.load(), 100);
}
