/*
 * Converts the parameter tree to the host's binary chunk and back. Loading checks the frame,
 * parses the text and compares the root tag before it takes the lock, so a refused chunk never
 * touches the tree. Saving holds the lock just long enough to copy the tree and builds the XML
 * from that copy.
 */
#include "engine/StateChunk.h"

#include "engine/ParameterState.h"
#include "engine/XmlGuard.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;

    // A header alone carries no text, so the shortest chunk that goes further has 9 bytes.
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateChunkMagic)
        return {};

    // A stored length of 0x80000000 or more turns negative here and is refused with zero.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    // A length past the end is the host's truncation: read what is there. The text ends at a zero byte.
    const auto* text = bytes + headerBytes;
    // A stored length of 100 in a chunk of 60 bytes gives 52, which keeps the search for the zero
    // byte inside the data.
    const auto available = (size_t) std::min (length, sizeInBytes - headerBytes);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textBytes = zero != nullptr ? (size_t) (zero - text) : available;

    // Refused before it is copied, so a huge chunk costs no allocation.
    if (textBytes > (size_t) maxUntrustedXmlBytes)
        return {};

    return parseUntrustedXml (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + textBytes)));
}

void saveStateChunk (juce::AudioProcessorValueTreeState& apvts,
                     juce::CriticalSection& stateLock,
                     juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock lock (stateLock);
        copy = apvts.copyState();
    }

    juce::AudioProcessor::copyXmlToBinary (*copy.createXml(), destData);
}

bool restoreStateChunk (juce::AudioProcessorValueTreeState& apvts,
                        juce::CriticalSection& stateLock,
                        const void* data,
                        int sizeInBytes)
{
    const auto xml = readStateChunk (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);

    const juce::ScopedLock lock (stateLock);
    // Only the tree and its parameters change here; the caller refreshes its own copies when this
    // returns true.
    restoreParameterTree (apvts, tree);
    return true;
}
