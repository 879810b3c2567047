/*
 * Walks the chunks of a WAV or AIFF file to find where its frames begin, then uses the file's real
 * size to limit the length a reader claims. The declared data length is not used for this.
 */
#include "SampleData.h"

namespace
{
juce::String readTag (juce::InputStream& in)
{
    char tag[4] = {};
    // A short read gives an empty tag, which matches no chunk name.
    if (in.read (tag, 4) != 4)
        return {};
    return juce::String (juce::CharPointer_ASCII (tag), 4);
}
} // namespace

std::optional<SampleDataLayout> readSampleDataLayout (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    const auto container = readTag (in);
    in.skipNextBytes (4);
    const auto form = readTag (in);
    const bool wav = (container == "RIFF" || container == "RF64") && form == "WAVE";
    const bool aiff = container == "FORM" && (form == "AIFF" || form == "AIFC");
    if (! wav && ! aiff)
        return std::nullopt;

    SampleDataLayout layout;
    layout.fileSize = in.getTotalLength();

    // Each step moves on by at least 8 bytes, so a broken file ends the walk at its end.
    for (juce::int64 position = 12; position + 8 <= layout.fileSize;)
    {
        in.setPosition (position);
        const auto tag = readTag (in);
        // Read as unsigned, since a length of 2^31 or more would otherwise turn negative and send
        // the walk backwards.
        const auto size = (juce::int64) (juce::uint32) (wav ? in.readInt() : in.readIntBigEndian());
        const auto body = position + 8;

        if (wav && tag == "fmt " && size >= 8)
        {
            in.setPosition (body + 4);
            layout.wavSampleRate = (juce::uint32) in.readInt();
        }
        else if (wav && tag == "data")
        {
            layout.dataStart = body;
            break;
        }
        else if (aiff && tag == "SSND" && size >= 8)
        {
            in.setPosition (body);
            // The body opens with a 4-byte offset and a 4-byte block size; the frames start that
            // offset after them.
            layout.dataStart = body + 8 + (juce::int64) (juce::uint32) in.readIntBigEndian();
            break;
        }

        // Chunks are padded to even length: a 5-byte body at 20 puts the next chunk at 26.
        position = body + size + (size & 1);
    }

    return layout;
}

juce::int64 framesPresent (const juce::AudioFormatReader& reader, const std::optional<SampleDataLayout>& layout)
{
    const auto bytesPerFrame = (juce::int64) (reader.numChannels * reader.bitsPerSample / 8);
    if (! layout || layout->dataStart < 0 || bytesPerFrame <= 0)
        return reader.lengthInSamples;

    const auto bytes = juce::jmax ((juce::int64) 0, layout->fileSize - layout->dataStart);
    // Chunks after the data also count as bytes here; the minimum keeps them from adding frames.
    return juce::jmin (reader.lengthInSamples, bytes / bytesPerFrame);
}
