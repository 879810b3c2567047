#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The host's state chunk: the parameter tree as XML in the framework's binary block. Bytes 0-3 hold the
// magic "VC2!", bytes 4-7 the text's length T (little-endian), then T bytes of single-line XML text with its
// declaration and one zero byte, so the chunk is T + 9 bytes long.

constexpr juce::uint32 stateChunkMagic = 0x21324356;

// The chunk's document element, or null when the chunk fails a check of its frame or its text is refused
// by parseUntrustedXml. Whether the element is a parameter tree is the processor's to decide.
std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes);
