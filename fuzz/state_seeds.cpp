// Writes the state fuzzer's seed corpus into the directory given: chunks the plug-in itself saves, and
// hostile ones of each kind the restore must refuse.

#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "engine/StateChunk.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <optional>

namespace
{
// Lays the text out as the plug-in's own chunks are: magic, length, UTF-8 bytes, closing zero, so
// n text bytes give n + 9. A given lengthField replaces the true count in the header only; the
// bytes written stay the same.
juce::MemoryBlock frame (const juce::String& text, std::optional<juce::uint32> lengthField = {})
{
    juce::MemoryBlock block;
    {
        // The stream grows the block beyond what is written and trims it in its destructor, so it
        // must go out of scope before the block is returned.
        juce::MemoryOutputStream out (block, false);
        const auto numBytes = (juce::uint32) text.getNumBytesAsUTF8();
        out.writeInt ((int) stateChunkMagic);
        out.writeInt ((int) lengthField.value_or (numBytes));
        out.write (text.toRawUTF8(), numBytes);
        out.writeByte (0);
    }
    return block;
}

juce::String tree (const juce::String& rootAttributes, const juce::String& children)
{
    // Both parts go in unescaped, and rootAttributes must bring its own leading space or it would
    // run into the tag name.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS" + rootAttributes + ">" + children + "</PARAMETERS>";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

void setParameter (NVZarvelAudioProcessor& processor, const juce::String& id, float plainValue)
{
    // The id must be one the processor registered, as the pointer is used unchecked.
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

juce::MemoryBlock saved (NVZarvelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInit;
    // A relative argument is resolved against the working directory; an absolute one is taken as
    // it is.
    const juce::File directory { juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) };

    if (! directory.createDirectory())
        return 1;

    std::vector<std::pair<juce::String, juce::MemoryBlock>> seeds;

    {
        NVZarvelAudioProcessor processor;
        seeds.push_back ({ "default", saved (processor) });

        setParameter (processor, gainID, -7.3f);
        setParameter (processor, ceilingID, -2.4f);
        setParameter (processor, releaseID, 12.5f);
        setParameter (processor, attackID, 3.7f);
        setParameter (processor, lookaheadID, 17.1f);
        setParameter (processor, airID, 0.0f);
        setParameter (processor, truePeakID, 0.0f);
        setParameter (processor, modeID, 3.0f);
        // The name needs both UTF-8 and XML escaping. The literal is split because the c of "cke"
        // is a hex digit and would be read as part of the \xbc escape.
        processor.apvts.state.setProperty ("presetName", juce::String::fromUTF8 ("Br\xc3\xbc"
                                                                                 "cke <&> \"1\""),
                                           nullptr);
        seeds.push_back ({ "changed", saved (processor) });
    }

    const auto some = param (gainID, "3") + param (modeID, "2");
    seeds.push_back ({ "lower-case-root", frame ("<parameters>" + some + "</parameters>") });
    // The header claims 2147483647 bytes while the text holds far fewer.
    seeds.push_back ({ "length-past-end", frame (tree ({}, some), 0x7fffffff) });
    seeds.push_back ({ "not-finite", frame (tree ({}, param (gainID, "nan") + param (ceilingID, "-inf") + param (releaseID, "1e999"))) });
    seeds.push_back ({ "not-finite-other-type", frame (tree ({}, "<OTHER id=\"gain\" value=\"nan\"/>")) });
    seeds.push_back ({ "duplicate-attribute", frame (tree ({}, "<PARAM id=\"gain\" id=\"release\" value=\"10\"/>")) });
    seeds.push_back ({ "other-children", frame (tree (" presetName=\"x\"", "<OTHER id=\"gain\" value=\"2\"/>" + param ("Gain", "4") + "text<!-- c --><![CDATA[d]]>")) });
    // skipReference accepts all four: &#65; has two of at most 12 decimal digits, &#x263A; four of
    // at most 8 hex digits.
    seeds.push_back ({ "references", frame (tree (" presetName=\"&amp;&lt;&#65;&#x263A;\"", some)) });

    // Each level names the one below ten times, so l9 would expand to 10^9 copies of "lol", about
    // 3 GB from a short text.
    juce::String laughs = "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [ <!ENTITY l0 \"lol\"> ";
    for (int level = 1; level <= 9; ++level)
    {
        laughs << "<!ENTITY l" << level << " \"";
        for (int k = 0; k < 10; ++k)
            laughs << "&l" << (level - 1) << ";";
        laughs << "\"> ";
    }
    laughs << "]><PARAMETERS presetName=\"&l9;\">" << some << "</PARAMETERS>";
    seeds.push_back ({ "entity-expansion", frame (laughs) });
    seeds.push_back ({ "nested-entity", frame ("<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [ <!ENTITY l0 \"lol\">  "
                                               "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\"> ]><PARAMETERS presetName=\"&l1;\"/>") });
    seeds.push_back ({ "external-entity", frame ("<!DOCTYPE PARAMETERS SYSTEM \"/etc/passwd\"><PARAMETERS>" + some + "</PARAMETERS>") });
    // The root counts as depth 1, so the eighth <a> reaches 9 and is refused; the missing end tags
    // are never reached.
    seeds.push_back ({ "deep", frame ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 200)) });
    // The attribute alone exceeds the 65536 byte limit; the tree around it is well formed, so only
    // its size is refused.
    seeds.push_back ({ "oversize", frame (tree (" presetName=\"" + juce::String::repeatedString ("x", 66000) + "\"", some)) });
    seeds.push_back ({ "processing-instruction", frame (tree ({}, some + "x<?pi?>y")) });
    seeds.push_back ({ "cut-reference", frame ("<PARAMETERS>" + some + "&#x") });

    // A lead byte with nothing behind it, in place of the last character.
    auto brokenUtf8 = frame ("<PARAMETERS>" + some + "?");
    // Size - 1 is the closing zero, so size - 2 is the "?". 0xf1 announces a four-byte character.
    // Patching after framing keeps the length field correct.
    static_cast<char*> (brokenUtf8.getData())[brokenUtf8.getSize() - 2] = (char) 0xf1;
    seeds.push_back ({ "broken-utf8", brokenUtf8 });

    for (const auto& [name, chunk] : seeds)
        if (! directory.getChildFile (name).replaceWithData (chunk.getData(), chunk.getSize()))
            return 1;

    std::printf ("%d seeds in %s\n", (int) seeds.size(), directory.getFullPathName().toRawUTF8());
    return 0;
}
