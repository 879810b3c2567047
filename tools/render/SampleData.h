#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Where an uncompressed WAV (RIFF or RF64) or AIFF file keeps its sample frames, found by walking its chunks
// as the framework's readers do. Those readers take the data chunk's length on trust: a file cut short is
// padded with silence up to the length its header declares, and a WAV written to a pipe (data length
// 0xFFFFFFFF) reads as hours of it. The file's own size tells how much is really there.
struct SampleDataLayout
{
    juce::int64 fileSize = 0;
    juce::int64 dataStart = -1; // first byte of the first frame, -1 when no data chunk was found
    std::optional<juce::uint32> wavSampleRate; // a WAV format chunk's rate as stored
};

// Nothing for a file that is not WAV or AIFF (or cannot be opened).
std::optional<SampleDataLayout> readSampleDataLayout (const juce::File& file);

// The frames the file holds: the reader's length, cut to the whole frames between the start of the data
// and the end of the file when the layout is known.
juce::int64 framesPresent (const juce::AudioFormatReader& reader, const std::optional<SampleDataLayout>& layout);
