// Paints the plug-in's own window into a PNG file, in this process, the way a screen shows it:
//
//   zarvel-preview OUT.png [--size WIDTHxHEIGHT] [--gain DB] [--music SECONDS [--mix FILE.wav]]
//
// Without --music the window is fresh: every parameter at its default, the meters at their floor (what a
// host shows before audio arrives; the host tests compare their screenshots with it). With --music the
// processor first plays the file (or a built-in loop) in real time while the window's timer runs, so
// the meters show music; --gain drives it into the limiter. The size defaults to 960 x 540.
#include "editor/PluginEditor.h"
#include "editor/SharedPictures.h"
#include "tools/playback/RealTimePlayback.h"

#include <iostream>

namespace
{
juce::AudioBuffer<float> loadMusic (const juce::String& file)
{
    if (file.isNotEmpty())
    {
        if (auto samples = playback::readMusicFile (file))
            return std::move (*samples);
        std::cerr << "cannot read " << file << ", playing the built-in loop\n";
    }

    // A chord over a kick on every beat, hot enough for the limiter to work.
    juce::AudioBuffer<float> samples (2, 4 * 48000);
    for (int i = 0; i < samples.getNumSamples(); ++i)
    {
        const auto t = (double) i / 48000.0;
        const auto beat = std::fmod (t, 0.46875);
        const auto kick = 1.1 * std::exp (-beat * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
        double chord = 0.0;
        for (auto f : { 220.0, 277.18, 329.63, 440.0 })
            chord += 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
        samples.setSample (0, i, (float) (kick + chord));
        samples.setSample (1, i, (float) (kick + 0.85 * chord));
    }
    return samples;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args[0].startsWith ("-"))
    {
        std::cerr << "usage: zarvel-preview OUT.png [--size WIDTHxHEIGHT] [--gain DB] [--music SECONDS [--mix FILE.wav]]\n";
        return 2;
    }

    const auto option = [&] (const char* name)
    {
        const auto at = args.indexOf (name);
        return at > 0 ? args[at + 1] : juce::String();
    };
    const auto size = option ("--size");
    const auto width = size.isEmpty() ? 960 : size.upToFirstOccurrenceOf ("x", false, false).getIntValue();
    const auto height = size.isEmpty() ? 540 : size.fromFirstOccurrenceOf ("x", false, false).getIntValue();

    NVZarvelAudioProcessor processor;
    if (const auto gain = option ("--gain"); gain.isNotEmpty())
    {
        auto* parameter = processor.apvts.getParameter ("gain");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (gain.getFloatValue()));
    }

    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    window->setVisible (true);
    window->setSize (width, height);
    juce::SharedResourcePointer<SharedPictures> pictures;
    pictures->waitUntilComplete();

    if (const auto seconds = option ("--music").getDoubleValue(); seconds > 0.0)
    {
        const auto music = loadMusic (option ("--mix"));
        const playback::RealTimeAudio audio (processor, music);
        playback::runMessageLoopFor (seconds * 1000.0);
    }

    juce::Image image (juce::Image::RGB, window->getWidth(), window->getHeight(), true);
    {
        juce::Graphics g (image);
        window->paintEntireComponent (g, true);
    }

    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << out.getFullPathName() << ", " << image.getWidth() << " x " << image.getHeight() << "\n";
    return 0;
}
