#pragma once

// For the programs that show the plug-in's window with music playing (zarvel-preview and
// zarvel-window-probe): the processor plays in real time on a thread of its own while this thread runs
// the message loop, and so the window's timer, as in a host.
#include "engine/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace juce
{
// The framework's step of its message loop on Linux (its timed loop needs modal loops switched on).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace playback
{
inline double now() { return juce::Time::getMillisecondCounterHiRes(); }

// Waits for each message as a host's loop does, so that the loop itself costs nothing while idle. The
// window's 33 ms timer brings a message at least that often.
inline void runMessageLoopFor (double milliseconds)
{
    const auto end = now() + milliseconds;
    while (now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// The whole file (a path relative to the working directory) as two channels, or nothing when it cannot
// be read.
inline std::optional<juce::AudioBuffer<float>> readMusicFile (const juce::String& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (file)) };
    if (reader == nullptr)
        return std::nullopt;

    juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
    reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return samples;
}

// Plays the music, looped, through the processor at 48 kHz in blocks of 512, from construction until
// destruction.
class RealTimeAudio
{
public:
    RealTimeAudio (NVZarvelAudioProcessor& p, const juce::AudioBuffer<float>& m)
        : processor (p)
        , music (m)
    {
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this]
                              { run(); });
    }

    ~RealTimeAudio()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        auto next = now();
        for (int position = 0; running;)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, music.getSample (c, (position + i) % music.getNumSamples()));
            position = (position + 512) % music.getNumSamples();
            processor.processBlock (block, midi);
            next += 512.0 * 1000.0 / 48000.0;
            std::this_thread::sleep_for (std::chrono::microseconds ((long) juce::jmax (0.0, (next - now()) * 1000.0)));
        }
    }

    NVZarvelAudioProcessor& processor;
    const juce::AudioBuffer<float>& music;
    std::atomic<bool> running { true };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (RealTimeAudio)
};
} // namespace playback
