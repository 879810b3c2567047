// Offline host: renders an audio file through the limiter the way a host's offline processing would,
// with the reported latency compensated so the output lines up with the input sample for sample.
#include "FlacFormat.h"
#include "Interruption.h"
#include "OutputCheck.h"
#include "ParameterRange.h"
#include "RenderOptions.h"
#include "SampleData.h"
#include "StateFile.h"

#include "engine/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <unistd.h>

#include <cmath>
#include <iostream>

namespace
{
// Returns the exit status too, so main can report and leave in one statement.
int fail (const juce::String& message)
{
    std::cerr << "zarvel-render: " << message << std::endl;
    return 1;
}

void warn (const juce::String& message)
{
    std::cerr << "zarvel-render: warning: " << message << std::endl;
}

// Rates the processor serves sensibly; far outside them it would prepare for minutes or not at all.
constexpr double lowestRate = 8000.0, highestRate = 768000.0;

bool isServedRate (double rate)
{
    // A NaN rate fails both comparisons and is refused as well.
    return rate >= lowestRate && rate <= highestRate;
}

juce::String rateRefusal (double rate)
{
    // The limit of 1e15 keeps the cast to a 64-bit integer in range; other rates are printed as
    // floating point.
    const bool whole = std::isfinite (rate) && rate == std::floor (rate) && std::abs (rate) < 1.0e15;
    return "sample rate " + (whole ? juce::String ((juce::int64) rate) : juce::String (rate)) + " Hz is outside " + juce::String ((int) lowestRate) + " to " + juce::String ((int) highestRate) + " Hz";
}

// Draws a bar of 50 characters on stderr, redrawn in place with a carriage return. When stderr is
// not a terminal nothing is drawn, so redirected messages are not mixed with bars.
class Progress
{
public:
    // A total of at least 1 avoids a division by zero when there are no samples to render.
    explicit Progress (juce::int64 totalSamples)
        : total (juce::jmax ((juce::int64) 1, totalSamples))
        , enabled (isatty (STDERR_FILENO) != 0)
    {
    }

    void show (juce::int64 done)
    {
        // Capping at the total keeps the percentage at 100 or less, and so the count of blanks
        // below from going negative. At 37 percent the bar has 18 marks and 32 blanks.
        const int percent = (int) (100 * juce::jmin (done, total) / total);
        if (! enabled || percent == lastPercent)
            return;

        lastPercent = percent;
        const int filled = percent / 2;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (50 - filled), ' ') << "] " << percent << "%" << std::flush;
    }

    void finish()
    {
        if (enabled)
            std::cerr << std::endl;
    }

private:
    juce::int64 total;
    bool enabled;
    // Starts at a value no percentage has, so that 0 percent is drawn too.
    int lastPercent = -1;
};

juce::String knownParameters (NVZarvelAudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    return ids.joinIntoString (", ");
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the processor that relies on the
    // framework.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Installed before the temporary file exists, so there is no moment when a caught signal could
    // leave it behind by ending the process.
    catchInterruptions();

    juce::String error;
    const auto options = parseRenderOptions (juce::StringArray (argv + 1, argc - 1), error);
    if (! options)
        return fail (error);

    if (! options->input.existsAsFile())
        return fail ("no such input file: " + options->input.getFullPathName());

    const auto outputRefusal = checkOutputFile (options->input, options->output);
    if (outputRefusal.isNotEmpty())
        return fail (outputRefusal);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    registerFlacFormat (formats);
    // Read apart from the reader, because it serves twice: to explain a refused rate below, and to
    // count the frames really present.
    const auto sampleData = readSampleDataLayout (options->input);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options->input));
    if (reader == nullptr)
    {
        // The framework reads a WAV file's rate as a signed number and refuses 2^31 Hz and up as unreadable.
        if (sampleData && sampleData->wavSampleRate && ! isServedRate (*sampleData->wavSampleRate))
            return fail (rateRefusal (*sampleData->wavSampleRate));
        return fail ("cannot read as audio: " + options->input.getFullPathName());
    }

    const int channels = (int) reader->numChannels;
    const double sampleRate = reader->sampleRate;
    if (! isServedRate (sampleRate))
        return fail (rateRefusal (sampleRate));
    if (channels < 1 || channels > 2)
        return fail ("only mono and stereo files can be rendered, this one has " + juce::String (channels) + " channels");

    NVZarvelAudioProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return fail ("the processor refused the file's channel layout");

    // The sources are applied in a fixed order, whatever their order on the command line: state,
    // preset file, factory preset, single settings. Where two of them set the same parameter, the
    // later one wins. A default File means the option was not given.
    if (options->state != juce::File())
    {
        const auto refusal = restoreStateFile (options->state, processor);
        if (refusal.isNotEmpty())
            return fail (refusal);
    }

    if (options->preset != juce::File())
    {
        const auto refusal = applyPresetFileOption (options->preset, processor);
        if (refusal.isNotEmpty())
            return fail (refusal);
    }

    if (options->factoryPreset > 0)
        applyFactoryPreset (processor, options->factoryPreset - 1); // the list counts from 1

    for (const auto& setting : options->settings)
    {
        auto* parameter = processor.apvts.getParameter (setting.id);
        if (parameter == nullptr)
            return fail ("unknown parameter '" + setting.id + "' (known: " + knownParameters (processor) + ")");

        // Checked first because the conversion below moves a value to a legal one, which would
        // hide a mistyped number.
        const auto refusal = checkParameterValue (*parameter, setting.value, setting.text);
        if (refusal.isNotEmpty())
            return fail (refusal);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) setting.value));
    }

    const int blockSize = options->blockSize;
    // Calling prepareToPlay directly does not update the rate and block size the base class
    // reports, so they are set first.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    // Asked for after preparation, so that a latency depending on the sample rate is the one for
    // this file.
    const int latency = processor.getLatencySamples();

    // Lies beside the output, and its destructor deletes it, so the early returns below leave no
    // partial file. It is declared before the writer, which is therefore destroyed first and has
    // closed the file by then.
    juce::TemporaryFile temporary (options->output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return fail ("cannot write next to the output: " + options->output.getFullPathName());

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned) channels, options->bitDepth, {}, 0));
        if (writer == nullptr)
            return fail ("cannot create a WAV writer for " + options->output.getFullPathName());
        // The writer owns the stream only once it has been created; until then the unique_ptr must
        // keep it.
        stream.release();
    }

    const auto inputLength = framesPresent (*reader, sampleData);
    if (inputLength < reader->lengthInSamples)
        warn ("the header of " + options->input.getFullPathName() + " claims " + juce::String (reader->lengthInSamples) + " frames, the file holds " + juce::String (inputLength) + ": rendering " + juce::String (inputLength));
    // The extra samples push the delayed end of the music out. With 1000 frames and a latency of
    // 100, 1100 are processed, the first 100 dropped and 1000 written.
    const auto totalLength = inputLength + latency;
    // Files are read and written in runs of whole blocks, far fewer calls than a block at a time; the
    // processor still sees blocks of blockSize from the first sample on.
    const int run = juce::jmax (1, 65536 / blockSize) * blockSize;
    // Holds one run: 128 blocks of 512 make 65536 samples, 65 blocks of 1000 make 65000.
    juce::AudioBuffer<float> buffer (channels, run);
    juce::MidiBuffer midi;
    Progress progress (totalLength);

    juce::int64 position = 0, toSkip = latency;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // The signal is polled once per run, so a run under way is still finished and written.
    while (position < totalLength && interruptingSignal() == 0)
    {
        const int m = (int) juce::jmin ((juce::int64) run, totalLength - position);
        // Leaves silence after the input's last frame, which is what feeds the latency tail.
        buffer.clear();

        // Limited to the frames present, so the reader's padding is not rendered. The last
        // argument is false for mono, which has no right channel to fill.
        if (position < inputLength)
            reader->read (&buffer, 0, (int) juce::jmin ((juce::int64) m, inputLength - position), position, true, channels > 1);

        for (int b = 0; b < m; b += blockSize)
        {
            // Refers to the samples in the buffer without copying, so processing happens in place.
            // Only the very last block can be short, as each full run is a multiple of the block
            // size.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, b, juce::jmin (blockSize, m - b));
            processor.processBlock (block, midi);
        }

        // A latency longer than a run is dropped over several: 100000 samples take 65536 from the
        // first run and 34464 from the second.
        const int skip = (int) juce::jmin ((juce::int64) m, toSkip);
        toSkip -= skip;
        if (m > skip && ! writer->writeFromAudioSampleBuffer (buffer, skip, m - skip))
            return fail ("writing the output failed: " + options->output.getFullPathName());

        position += m;
        progress.show (position);
    }

    progress.finish();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    processor.releaseResources();
    // Destroying the writer completes the WAV header and closes the file, which must happen before
    // it is deleted or moved.
    writer.reset();

    // Polled again, so a signal that came during the last run still discards the result.
    if (const int signal = interruptingSignal(); signal != 0)
    {
        // Deleted here rather than by the destructor, so that the message can tell whether it
        // worked.
        const bool removed = temporary.deleteTemporaryFile();
        std::cerr << "zarvel-render: interrupted by " << signalName (signal)
                  << (removed ? juce::String (", nothing written")
                              : ", and " + temporary.getFile().getFullPathName() + " could not be removed")
                  << std::endl;
        // The shell's convention for a death by signal: 130 for SIGINT, 143 for SIGTERM.
        return 128 + signal;
    }

    // The output path is first touched here, so an earlier failure leaves an existing file as it
    // was.
    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot replace " + options->output.getFullPathName());

    // Counts the input alone, without the latency tail.
    const double audioSeconds = (double) inputLength / sampleRate;
    std::cout << "latency: " << latency << " samples (" << juce::String (1000.0 * latency / sampleRate, 2) << " ms)\n"
              << "rendered: " << juce::String (audioSeconds, 2) << " s of audio in " << juce::String (seconds, 2)
              << " s (" << juce::String (audioSeconds / juce::jmax (seconds, 1e-9), 1) << "x real time)\n"
              << "meters at the end: gain reduction " << juce::String (processor.gainReductionLeftDb.load(), 2)
              << " dB, true peak L " << juce::String (processor.truePeakLeftDb.load(), 2)
              << " R " << juce::String (processor.truePeakRightDb.load(), 2)
              << " dBTP, short-term " << juce::String (processor.shortTermLufs.load(), 2)
              << " LUFS, RMS L " << juce::String (processor.rmsLeftDb.load(), 2)
              << " R " << juce::String (processor.rmsRightDb.load(), 2) << " dB" << std::endl;
    return 0;
}
