// Feeds every input to setStateInformation of one long-lived processor, as a host loading hostile
// projects one after another would, and checks what must hold whatever the chunk held.

#include "engine/PluginProcessor.h"
#include "engine/XmlGuard.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    NVZarvelAudioProcessor processor;
};

Fixture* fixture = nullptr;

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

bool isFinite (float value) { return std::isfinite (value); }

void checkParameters (NVZarvelAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        require (value >= 0.0f && value <= 1.0f, "a parameter left 0..1 or is not a number");
    }

    require (isFinite (processor.gainDb) && isFinite (processor.ceilingDb) && isFinite (processor.releasePercent) && isFinite (processor.attackPercent) && isFinite (processor.lookaheadMs),
             "a working copy is not finite");
    require (processor.modeIndex >= 0 && processor.modeIndex <= 4, "mode index out of range");
}

void checkChunkFrame (const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const char*> (chunk.getData());
    require (chunk.getSize() > 9, "saved chunk too short");
    require (juce::ByteOrder::littleEndianInt (bytes) == 0x21324356, "saved chunk without magic");
    require (juce::ByteOrder::littleEndianInt (bytes + 4) == (juce::uint32) chunk.getSize() - 9,
             "saved length field is not size - 9");
    require (bytes[chunk.getSize() - 1] == 0, "saved chunk without its zero byte");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture(); // lives for the whole run, like an instance in a host
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fixture->processor;
    const auto sizeInBytes = (int) std::min (size, (std::size_t) INT_MAX);

    processor.setStateInformation (data, sizeInBytes);
    checkParameters (processor);

    // The same bytes as a preset file's text go through the same guard.
    juce::ignoreUnused (parseUntrustedXml (juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data)),
                                                         juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data) + size))));

    // Whatever was restored, the plug-in must read back what it writes.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    checkChunkFrame (saved);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    checkParameters (processor);

    juce::MemoryBlock again;
    processor.getStateInformation (again);
    require (again == saved, "a saved chunk does not restore to itself");
    return 0;
}
