/*
 * Pins down how a processor's state is saved to and restored from a binary chunk: four magic
 * bytes, a little-endian length, XML text and a closing zero byte. Free helpers build such chunks
 * by hand or damage good ones. The fixture takes a snapshot before and after a restore, so a
 * refused chunk is shown to leave the tree, the parameters, their working copies and the restore
 * counter as they were. Other tests cover unusual chunks that must still load, and values that
 * must be replaced or limited on the way in.
 */
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "engine/StateChunk.h"
#include "engine/XmlGuard.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

using namespace testing_support;

namespace
{

// A frame around raw text bytes; the length field is the text's length unless given.
juce::MemoryBlock rawChunk (const std::string& text, std::optional<juce::uint32> lengthField = {})
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) stateChunkMagic);
    out.writeInt ((int) lengthField.value_or ((juce::uint32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    // The stream may grow the block beyond what has been written. Flushing trims it to the real
    // size, which has to happen before the block is returned, since the tests rely on its exact
    // length.
    out.flush();
    return block;
}

// Skips the 8 header bytes and leaves out the closing zero, 9 bytes in all, so a 1009-byte chunk
// gives 1000 bytes of text. The chunk must hold at least 9 bytes, or the unsigned subtraction
// wraps around.
std::string chunkText (const juce::MemoryBlock& chunk)
{
    return { static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9 };
}

// Overwrites bytes 4 to 7 and leaves the text alone, so the stated length can be made to disagree
// with what the chunk really holds.
void setLengthField (juce::MemoryBlock& chunk, juce::uint32 length)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
    chunk.copyFrom (&littleEndian, 4, 4);
}

// Everything a restore could change: the tree as text, the eight values and their working copies.
struct Snapshot
{
    // The working copies are listed by hand with gain first. A test below walks them with the same
    // index as the values and skips entry 0 as gain, so a new parameter needs an entry here too,
    // in the order of allParameterIDs.
    explicit Snapshot (NVZarvelAudioProcessor& p)
        : tree (p.apvts.copyState().createXml()->toString())
        , mirrors { p.gainDb, p.ceilingDb, p.releasePercent, p.attackPercent, p.lookaheadMs, (float) p.airEnabled, (float) p.truePeakEnabled, (float) p.modeIndex }
    {
        for (auto* id : allParameterIDs)
            values.push_back (parameterValue (p, *id));
    }

    // Floats are compared exactly on purpose: a refused chunk must not even cause a rounding
    // change. A NaN in either snapshot makes them unequal, because NaN does not equal itself.
    bool operator== (const Snapshot& other) const
    {
        return tree == other.tree && values == other.values && mirrors == other.mirrors;
    }

    juce::String tree;
    std::vector<float> values, mirrors;
};

// A prepared processor holding values away from the defaults, so a restore would show.
struct StateChunkRestore : ::testing::Test
{
    void SetUp() override
    {
        setParameter (processor, gainID, 4.5f);
        setParameter (processor, ceilingID, -1.5f);
        setParameter (processor, releaseID, 42.0f);
        processor.apvts.state.setProperty ("presetName", "Before", nullptr);
        // Preparing comes last because it brings the working copies in line with the parameters
        // set above. Otherwise the snapshots would start from copies that still hold older values.
        processor.prepareToPlay (48000.0, 256);
    }

    void TearDown() override { processor.releaseResources(); }

    // The counter is compared apart from the snapshot because a restore that happened to write
    // identical values would leave the snapshot equal and still raise the count.
    void expectUnchangedBy (const juce::MemoryBlock& chunk, const char* what)
    {
        SCOPED_TRACE (what);
        const Snapshot before (processor);
        const auto restoresBefore = processor.stateRestores.load();
        restoreState (processor, chunk);
        EXPECT_TRUE (Snapshot (processor) == before);
        EXPECT_EQ (processor.stateRestores.load(), restoresBefore) << "an open window must not take a refused chunk for a new state";
    }

    // The test framework builds a new fixture for each test, so this processor starts from the
    // SetUp values every time. Within one test it is shared by all the rounds of a loop.
    NVZarvelAudioProcessor processor;
};
} // namespace

TEST (StateChunk, RoundTripKeepsAllParametersAndThePresetName)
{
    NVZarvelAudioProcessor source;
    const std::pair<const juce::String&, float> values[] = {
        { gainID, -7.3f },
        { ceilingID, -2.4f },
        { releaseID, 12.5f },
        { attackID, 3.7f },
        { lookaheadID, 17.1f },
        { airID, 0.0f },
        { truePeakID, 0.0f },
        { modeID, 3.0f },
    };
    for (const auto& [id, value] : values)
        setParameter (source, id, value);
    // The literal is split because a hex escape takes in every hex digit that follows, and the c
    // of "cke" is one. The name mixes two-byte and three-byte UTF-8 characters with quotes, angle
    // brackets and an ampersand, which XML has to escape.
    const juce::String name = juce::String::fromUTF8 ("Br\xc3\xbc"
                                                      "cke <\"&'> \xe2\x99\xab");
    source.apvts.state.setProperty ("presetName", name, nullptr);

    const auto chunk = saveState (source);
    NVZarvelAudioProcessor restored;
    restoreState (restored, chunk);

    for (const auto& [id, value] : values)
        EXPECT_NEAR (parameterValue (restored, id), value, 1e-5f) << id;
    EXPECT_EQ (restored.apvts.state.getProperty ("presetName").toString(), name);

    // The working copies follow at once, prepared or not.
    EXPECT_NEAR (restored.gainDb.load(), -7.3f, 1e-5f);
    EXPECT_NEAR (restored.lookaheadMs.load(), 17.1f, 1e-5f);
    EXPECT_FALSE (restored.airEnabled.load());
    EXPECT_FALSE (restored.truePeakEnabled.load());
    EXPECT_EQ (restored.modeIndex.load(), 3);

    // Saved again, the chunk is the same bytes.
    EXPECT_EQ (saveState (restored), chunk);
}

TEST (StateChunk, BytesAreTheFrameworksBinaryXmlBlock)
{
    NVZarvelAudioProcessor processor;
    processor.apvts.state.setProperty ("presetName", "x", nullptr);

    // Whatever the block held is replaced, and it is cut to the chunk.
    juce::MemoryBlock chunk (5000, true);
    chunk.fillWith (0x55);
    processor.getStateInformation (chunk);

    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = chunkText (chunk);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS ";
    EXPECT_EQ (text.substr (0, declaration.size()), declaration);

    const auto expected = processor.apvts.copyState().createXml()->toString (juce::XmlElement::TextFormat().singleLine());
    EXPECT_EQ (juce::String::fromUTF8 (text.data(), (int) text.size()), expected);

    // A tree whose text is 1000 bytes gives a 1009-byte chunk with 1000 in bytes 4 to 7.
    const auto padding = 1000 - (int) text.size();
    // The name already holds one x, hence the 1. If the text were 300 bytes, padding would be 700
    // and the name 701 letters long, which adds 700 bytes and makes 1000. With 8 header bytes and
    // the closing zero the chunk is 1009.
    processor.apvts.state.setProperty ("presetName", juce::String::repeatedString ("x", 1 + padding), nullptr);
    const auto thousand = saveState (processor);
    EXPECT_EQ (thousand.getSize(), 1009u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (thousand.getData()) + 4), 1000u);
}

TEST_F (StateChunkRestore, ChunksThatFailTheFrameChecksChangeNothing)
{
    NVZarvelAudioProcessor other;
    setParameter (other, gainID, -12.0f);
    const auto good = saveState (other);

    // The data is a good chunk throughout and just the size passed in is too small, so a refusal
    // can come from nothing else. Eight bytes are the bare header with no text.
    for (int size = 0; size <= 8; ++size)
    {
        SCOPED_TRACE (size);
        const Snapshot before (processor);
        processor.setStateInformation (good.getData(), size);
        EXPECT_TRUE (Snapshot (processor) == before);
    }

    expectUnchangedBy ({}, "empty block");
    {
        const Snapshot before (processor);
        processor.setStateInformation (nullptr, 100);
        processor.setStateInformation (good.getData(), -5);
        EXPECT_TRUE (Snapshot (processor) == before);
    }

    for (size_t byte = 0; byte < 4; ++byte)
    {
        auto wrongMagic = good;
        // Flipping this bit changes one byte and keeps the other three right, for example V
        // becomes v. The magic is therefore matched byte for byte, unlike the root tag, whose case
        // does not matter.
        static_cast<char*> (wrongMagic.getData())[byte] ^= 0x20;
        expectUnchangedBy (wrongMagic, "wrong magic");
    }

    // The last length has the correct text size in its low bits and just the sign bit set: for 300
    // bytes of text it is 0x8000012c. Code that masked off the top bit would wrongly accept it.
    for (juce::uint32 length : { 0u, 0x80000000u, 0xffffffffu, 0x80000000u + (juce::uint32) good.getSize() - 9 })
    {
        auto badLength = good;
        setLengthField (badLength, length);
        expectUnchangedBy (badLength, "length 0 or negative");
    }

    // The snapshots compare neighbouring moments. This ties the end of the test back to the 4.5
    // from SetUp, as opposed to the -12 carried by the chunks.
    EXPECT_NEAR (parameterValue (processor, gainID), 4.5f, 1e-5f);
}

TEST_F (StateChunkRestore, TextThatIsNotAParameterTreeChangesNothing)
{
    // The early entries are empty, broken or cut-off text. The last three are well-formed XML with
    // the wrong root, and PARAMETERSX shows that a root which merely begins with the right name is
    // not enough.
    const char* texts[] = {
        "",
        "hello",
        "<PARAMETERS",
        "<PARAMETERS><PARAM id=\"gain\" value=\"3\"/>",
        "<PARAMETERS><PARAM id=\"gain\" value=\"3\"/></PARAM",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "\xff\xfe<\0P\0A\0",
        "<PRESET><PARAM id=\"gain\" value=\"3\"/></PRESET>",
        "<PARAMETERSX><PARAM id=\"gain\" value=\"3\"/></PARAMETERSX>",
        "<PARAM id=\"gain\" value=\"3\"/>",
    };

    for (auto* text : texts)
        expectUnchangedBy (rawChunk (text), text);

    // A zero byte at offset 8 makes the text empty.
    auto zeroFirst = saveState (processor);
    static_cast<char*> (zeroFirst.getData())[8] = 0;
    expectUnchangedBy (zeroFirst, "zero at offset 8");

    // A length shorter than the text cuts it.
    auto cut = rawChunk ("<PARAMETERS><PARAM id=\"gain\" value=\"3\"/></PARAMETERS>");
    // Twenty bytes cover the 12 of the opening root tag and the 8 of "<PARAM i", so the text stops
    // inside an attribute name.
    setLengthField (cut, 20);
    expectUnchangedBy (cut, "cut by its length");
}

TEST_F (StateChunkRestore, WhatRestoresBeyondTheFramesOwnChunks)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="gain" value="-3"/></PARAMETERS>)";
    const std::string lower = R"(<parameters><PARAM id="gain" value="-3"/></parameters>)";
    const std::string mixed = R"(<Parameters><PARAM id="gain" value="-3"/></Parameters>)";

    std::vector<Case> cases;
    cases.push_back ({ "length past the end", rawChunk (text, (juce::uint32) text.size() + 1000) });
    cases.push_back ({ "largest length", rawChunk (text, 0x7fffffffu) });
    cases.push_back ({ "lower-case root", rawChunk (lower) });
    cases.push_back ({ "mixed-case root", rawChunk (mixed) });
    // The zero byte and "<junk" add 6 bytes and the length field counts them, so it is the zero,
    // not the length, that must end the text.
    cases.push_back ({ "text ends at a zero byte", rawChunk (text + std::string (1, '\0') + "<junk", (juce::uint32) text.size() + 6) });

    // A host that drops the trailing zero: the length field still says where the text ends.
    auto noZero = rawChunk (text);
    noZero.setSize (noZero.getSize() - 1);
    cases.push_back ({ "no trailing zero", noZero });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Gain is put back each round; otherwise the -3 left by the previous case would let a
        // refused chunk pass.
        setParameter (processor, gainID, 4.5f);
        restoreState (processor, c.chunk);
        EXPECT_NEAR (parameterValue (processor, gainID), -3.0f, 1e-5f);
        EXPECT_NEAR (processor.gainDb.load(), -3.0f, 1e-5f);
        // The chunk has no child for ceiling, and a parameter without a child keeps its current
        // value. That differs from a child whose value is unusable, which sends its parameter to
        // the default, as tested further down.
        EXPECT_NEAR (parameterValue (processor, ceilingID), -1.5f, 1e-5f);
    }
}

TEST_F (StateChunkRestore, HostileChunksAreRefusedBeforeParsing)
{
    // Ten entities of ten references each: expanded, a few hundred bytes would become 10^9 "lol"s.
    juce::String laughs = "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [ <!ENTITY l0 \"lol\"> ";
    for (int level = 1; level <= 9; ++level)
    {
        laughs << "<!ENTITY l" << level << " \"";
        for (int k = 0; k < 10; ++k)
            laughs << "&l" << (level - 1) << ";";
        laughs << "\"> ";
    }
    laughs << "]><PARAMETERS presetName=\"&l9;\"><PARAM id=\"gain\" value=\"1\"/></PARAMETERS>";

    // Deep enough to overflow a host thread's stack inside the parser, yet under the size limit.
    std::string deep = "<PARAMETERS>";
    // Each step adds 3 bytes, so the loop ends at most 2 bytes past its target, about 18 short of
    // the limit. The depth, not the size, is then what is being tested.
    while (deep.size() < (size_t) maxUntrustedXmlBytes - 20)
        deep += "<a>";

    const std::string tree = R"(<PARAMETERS presetName=")";
    const std::string params = R"("><PARAM id="gain" value="1"/></PARAMETERS>)";
    // The run of x alone fills the whole limit, so the tags around it always push the text over.
    const auto oversize = tree + std::string ((size_t) maxUntrustedXmlBytes, 'x') + params;

    const std::pair<const char*, std::string> cases[] = {
        { "entity expansion", laughs.toStdString() },
        // One entity inside another is enough to keep the framework's parser from ever returning.
        { "nested entity",
          R"(<?xml version="1.0"?><!DOCTYPE PARAMETERS [ <!ENTITY l0 "lol">  <!ENTITY l1 "&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;"> ]>)"
          R"(<PARAMETERS presetName="&l1;"/>)" },
        { "external entity",
          R"(<!DOCTYPE PARAMETERS SYSTEM "/etc/passwd"><PARAMETERS><PARAM id="gain" value="1"/></PARAMETERS>)" },
        { "deep nesting", deep },
        { "oversize", oversize },
        { "processing instruction after text",
          R"(<PARAMETERS><PARAM id="gain" value="1"/>x<?pi?>y</PARAMETERS>)" },
        { "cut character reference", R"(<PARAMETERS><PARAM id="gain" value="1"/>&#x)" },
        { "broken UTF-8", "<PARAMETERS><PARAM id=\"gain\" value=\"1\"/>\xf1" },
        { "attribute given twice", R"(<PARAMETERS><PARAM id="gain" id="release" value="10"/></PARAMETERS>)" },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        // The guard is asked directly as well as through a restore. A parser that failed on the
        // text later would also leave the state unchanged and hide a guard that had let it
        // through.
        EXPECT_FALSE (isSafeToParse (juce::String::fromUTF8 (text.data(), (int) text.size())));
        expectUnchangedBy (rawChunk (text), what);
    }

    // The same text with a short name restores: the limit, not the content, refused it.
    restoreState (processor, rawChunk (tree + "short" + params));
    EXPECT_NEAR (parameterValue (processor, gainID), 1.0f, 1e-5f);
}

TEST_F (StateChunkRestore, ValuesThatAreNotFiniteNumbersNeverReachAParameter)
{
    // 1e999 is spelled like an ordinary number but overflows a double to infinity, so looking for
    // the words nan and inf would not be enough.
    const char* values[] = { "nan", "-nan", "NaN", "inf", "-inf", "Infinity", "1e999", "-1e999", "0x1p9999", "" };

    for (auto* value : values)
    {
        SCOPED_TRACE (value);
        setParameter (processor, gainID, 4.5f);
        const Snapshot before (processor);

        restoreState (processor,
                      rawChunk (std::string (R"(<PARAMETERS presetName="Before"><PARAM id="gain" value=")") + value + R"("/></PARAMETERS>)"));

        // The value counts as missing, so gain takes its default; nothing else moves.
        EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 0.0f);
        EXPECT_FLOAT_EQ (processor.gainDb.load(), 0.0f);
        // The saved text is made from the tree, so the default has to be there too and not just in
        // the parameter.
        EXPECT_FLOAT_EQ ((float) treeValue (processor, gainID), 0.0f);

        const Snapshot after (processor);
        // Starts at 1 because entry 0 is gain, the one value expected to move.
        for (size_t i = 1; i < after.values.size(); ++i)
        {
            EXPECT_EQ (after.values[i], before.values[i]) << *allParameterIDs[i];
            EXPECT_EQ (after.mirrors[i], before.mirrors[i]) << *allParameterIDs[i];
        }
        for (const auto& child : processor.apvts.state)
            EXPECT_TRUE (std::isfinite ((double) child.getProperty ("value"))) << child.getProperty ("id").toString();
    }

    // Finite but past a float's range: limited like any other value out of range.
    restoreState (processor, rawChunk (R"(<PARAMETERS><PARAM id="gain" value="1e39"/><PARAM id="ceiling" value="-1e39"/></PARAMETERS>)"));
    // 1e39 fits a double but lies above a float's largest value, about 3.4e38. It is not dropped
    // as 1e999 is: gain stops at the top of its range, 24, and ceiling at the bottom of its own,
    // -24.
    EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 24.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, ceilingID), -24.0f);
}

// The framework matches children to parameters by "id" alone, whatever their type, so a value that is
// not a finite number must be dropped from every child.
TEST_F (StateChunkRestore, NonFiniteValueInAChildOfAnotherTypeNeverReachesAParameter)
{
    // None of these names is exactly PARAM, and one differs from it by case alone, so a filter
    // that looked for that exact name would let the bad value through.
    for (auto* type : { "OTHER", "param", "PARAMETER" })
    {
        SCOPED_TRACE (type);
        restoreState (processor,
                      rawChunk (std::string ("<PARAMETERS><") + type + R"( id="gain" value="nan"/></PARAMETERS>)"));
        EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 0.0f);
        EXPECT_FLOAT_EQ (processor.gainDb.load(), 0.0f);
    }
}

TEST_F (StateChunkRestore, EveryStateTakenOverIsCounted)
{
    NVZarvelAudioProcessor other;
    setParameter (other, gainID, -12.0f);
    const auto good = saveState (other);
    const auto before = processor.stateRestores.load();

    processor.setStateInformation (good.getData(), (int) good.getSize());
    // The second chunk is identical and brings no new values, yet it must count as well: the
    // counter records states taken over, not values changed.
    processor.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (processor.stateRestores.load(), before + 2);
}
