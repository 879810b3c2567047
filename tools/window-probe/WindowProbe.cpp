// Measures the plug-in window on this machine (Linux; the window modes need an X display, e.g. Xvfb):
//
//   zarvel-window-probe open [--desktop]     first window, from createEditor to the end of its first
//                                            complete paint, then a second window while it is open
//   zarvel-window-probe idle SECONDS         CPU of the message thread (all the painting) with one
//                                            window on the screen at 960 x 540 and music playing
//   zarvel-window-probe memory [--desktop]   resident memory with no window, one window and four
//
// --mix FILE.wav plays that file (looped) instead of the built-in one. Each process decodes the
// pictures afresh, so "open" measures a cold start; run it a few times.
#include "editor/PluginEditor.h"
#include "editor/SharedPictures.h"
#include "tools/playback/RealTimePlayback.h"

#include <ctime>
#include <fstream>
#include <iostream>

namespace
{
using playback::now;
using playback::runMessageLoopFor;

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

double residentMegabytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return -1.0;
}

// Paints as the screen would: through the window's peer when it is on the desktop, else into a picture.
void paintCompletely (juce::Component& window, bool desktop)
{
    if (desktop)
    {
        window.repaint();
        window.getPeer()->performAnyPendingRepaintsNow();
        return;
    }

    juce::Image image (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
    juce::Graphics g (image);
    window.paintEntireComponent (g, true);
}

void show (juce::Component& window, bool desktop, int x = 0)
{
    window.setVisible (true);
    if (desktop)
    {
        window.setTopLeftPosition (x, 0);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    }
}

// Music for the meters: a file, looped, or a chord over a four-to-the-floor kick.
juce::AudioBuffer<float> loadMusic (const juce::String& file)
{
    if (file.isNotEmpty())
    {
        if (auto samples = playback::readMusicFile (file))
            return std::move (*samples);
        std::cerr << "cannot read " << file << ", playing the built-in music\n";
    }

    juce::AudioBuffer<float> samples (2, 4 * 48000);
    for (int i = 0; i < samples.getNumSamples(); ++i)
    {
        const auto t = (double) i / 48000.0;
        const auto beat = std::fmod (t, 0.46875);
        const auto kick = 0.9 * std::exp (-beat * 14.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
        double chord = 0.0;
        for (auto f : { 220.0, 277.18, 329.63, 440.0 })
            chord += 0.18 * std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
        samples.setSample (0, i, (float) (kick + chord));
        samples.setSample (1, i, (float) (kick + 0.9 * chord));
    }
    return samples;
}

int open (bool desktop)
{
    NVZarvelAudioProcessor first, second;

    const auto t0 = now();
    std::unique_ptr<juce::AudioProcessorEditor> window (first.createEditor());
    show (*window, desktop);
    paintCompletely (*window, desktop);
    const auto t1 = now();

    std::unique_ptr<juce::AudioProcessorEditor> another (second.createEditor());
    show (*another, desktop, 970);
    paintCompletely (*another, desktop);
    const auto t2 = now();

    std::cout << "first window: " << juce::String (t1 - t0, 1) << " ms from createEditor to the end of its first complete paint\n"
              << "second window (the first open): " << juce::String (t2 - t1, 1) << " ms\n";

    // The rest of the strips decode in the background meanwhile: how long until all of it is done.
    juce::SharedResourcePointer<SharedPictures> pictures;
    pictures->waitUntilComplete();
    std::cout << "every picture decoded " << juce::String (now() - t0, 1) << " ms after the first createEditor\n";

    NVZarvelAudioProcessor third;
    const auto t3 = now();
    std::unique_ptr<juce::AudioProcessorEditor> onceDecoded (third.createEditor());
    const auto t4 = now();
    show (*onceDecoded, desktop, 40);
    paintCompletely (*onceDecoded, desktop);
    std::cout << "a third window, every picture decoded: " << juce::String (now() - t3, 1) << " ms (" << juce::String (t4 - t3, 1) << " ms of it building the window)\n";
    return 0;
}

int idle (double seconds, const juce::AudioBuffer<float>& music)
{
    NVZarvelAudioProcessor processor;
    const playback::RealTimeAudio audio (processor, music);
    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    show (*window, true);

    // Settle: the pictures decode, the layers are drawn, the meters come up.
    juce::SharedResourcePointer<SharedPictures> pictures;
    pictures->waitUntilComplete();
    runMessageLoopFor (3000.0);

    const auto cpu0 = threadCpuMs(), wall0 = now();
    runMessageLoopFor (seconds * 1000.0);
    const auto cpu = threadCpuMs() - cpu0, wall = now() - wall0;

    std::cout << "message thread (timer, meters, painting, the blit to the X server): " << juce::String (100.0 * cpu / wall, 2)
              << " % of one core over " << juce::String (wall / 1000.0, 1) << " s, window " << window->getWidth() << " x " << window->getHeight() << "\n";
    return 0;
}

int memory (bool desktop)
{
    std::vector<std::unique_ptr<NVZarvelAudioProcessor>> processors;
    for (int i = 0; i < 4; ++i)
        processors.push_back (std::make_unique<NVZarvelAudioProcessor>());
    std::cout << "four instances, no window: " << juce::String (residentMegabytes(), 1) << " MB resident\n";

    juce::SharedResourcePointer<SharedPictures> pictures;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> windows;
    for (size_t i = 0; i < processors.size(); ++i)
    {
        windows.emplace_back (processors[i]->createEditor());
        show (*windows.back(), desktop, (int) i * 40);
        paintCompletely (*windows.back(), desktop);
        pictures->waitUntilComplete();
        runMessageLoopFor (300.0);

        if (i == 0 || i == 3)
            std::cout << (i + 1) << (i == 0 ? " window:  " : " windows: ") << juce::String (residentMegabytes(), 1) << " MB resident\n";
    }
    return 0;
}
} // namespace

juce::JUCEApplicationBase* noApplication() { return nullptr; }

int main (int argc, char* argv[])
{
    // Counted as an application of its own, the framework handles X errors itself: a bare X server
    // lacks atoms that a window manager would have made, and Xlib's own handler ends the process.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto desktop = args.contains ("--desktop");
    const auto mixAt = args.indexOf ("--mix");
    const auto music = loadMusic (mixAt >= 0 ? args[mixAt + 1] : juce::String());

    if (args[0] == "open")
        return open (desktop);
    if (args[0] == "idle")
        return idle (args[1].getDoubleValue() > 0.0 ? args[1].getDoubleValue() : 10.0, music);
    if (args[0] == "memory")
        return memory (desktop);

    std::cerr << "usage: zarvel-window-probe open [--desktop] | idle SECONDS [--mix FILE.wav] | memory [--desktop]\n";
    return 2;
}
