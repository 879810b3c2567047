#include "engine/StateChunk.h"

#include "engine/XmlGuard.h"

#include <algorithm>

std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateChunkMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    // A length past the end is the host's truncation: read what is there.
    return parseUntrustedXml (bytes + headerBytes, (size_t) std::min (length, sizeInBytes - headerBytes));
}
