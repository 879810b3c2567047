/*
 * Rebuilds each of the 250 factory preset rows from a compact rule and compares it with the bank
 * the plugin carries. A row number splits into genre, variant and loudness step, which together
 * determine the name and the values. Hand-written rows check the rule itself, and further tests
 * cover naming, the last genre and whether the plugin's parameters can hold the values exactly.
 */
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The bank's rule written out a second time, independently of the tables the bank is built from.
struct GenreRule
{
    const char* name;
    float lookahead, attack, release;
    int mode;
};

// The position is the genre number. Twelve genres fill 20 rows each, and the last one has just the
// ten rows left of 250, so Mastering must stay at the end.
const GenreRule genreRules[] = {
    { "Pop", 8, 80, 80, 0 },
    { "Rock", 6, 70, 75, 3 },
    { "Electronic", 10, 85, 90, 0 },
    { "Hip-Hop", 7, 75, 80, 3 },
    { "Jazz", 12, 90, 95, 1 },
    { "Classical", 15, 95, 98, 2 },
    { "Metal", 4, 60, 65, 4 },
    { "RnB Soul", 9, 85, 85, 2 },
    { "Country", 10, 85, 88, 1 },
    { "Podcast", 6, 70, 70, 0 },
    { "Film", 18, 95, 98, 2 },
    { "Lo-Fi", 8, 80, 85, 2 },
    { "Mastering", 10, 100, 100, 0 },
};

// The order is tied to the switches in expectedRow: the first two variants use true peak, and the
// even ones use air.
const char* const variantSuffixes[] = { " Air TP", " TP", " Air", "" };
const char* const stepWords[] = { "Very Soft", "Soft", "Medium", "Loud", "Very Loud" };
// Gain in dB for the step word at the same index.
const float stepGains[] = { 0, 2, 4, 6, 9 };

// Has no ceiling field because expectRow compares that with the same -0.1 for every row.
struct ExpectedRow
{
    juce::String name;
    float gain, lookahead, attack, release;
    int mode, truePeak, air;
};

ExpectedRow expectedRow (int index)
{
    // Steps change fastest, then variants, then genres. Index 36 gives genre 1, variant 16 / 5 = 3
    // and step 1: "37. Rock Soft" with 2 dB of gain and both switches off.
    const auto genre = index / 20, variant = index % 20 / 5, step = index % 5;
    const auto& rule = genreRules[genre];
    return { juce::String (index + 1) + ". " + rule.name + " " + stepWords[step] + variantSuffixes[variant],
             stepGains[step],
             rule.lookahead,
             rule.attack,
             rule.release,
             rule.mode,
             variant < 2 ? 1 : 0,
             variant % 2 == 0 ? 1 : 0 };
}

void expectRow (int index, const ExpectedRow& expected)
{
    SCOPED_TRACE ("row " + juce::String (index));
    const auto& row = kFactoryPresets[(size_t) index];
    EXPECT_EQ (juce::String (row.entryName), expected.name);
    // Exact comparison works because the expected values are whole numbers, which a float holds
    // without rounding.
    EXPECT_EQ (row.gainDb, expected.gain);
    EXPECT_EQ (row.ceilingDb, -0.1f);
    EXPECT_EQ (row.lookaheadMs, expected.lookahead);
    EXPECT_EQ (row.attackPercent, expected.attack);
    EXPECT_EQ (row.releasePercent, expected.release);
    EXPECT_EQ (row.modeIndex, expected.mode);
    EXPECT_EQ ((int) row.truePeakEnabled, expected.truePeak);
    EXPECT_EQ ((int) row.airEnabled, expected.air);
}
} // namespace

// The table is finished by the compiler, names included.
static_assert (kFactoryPresets.size() == 250 && kFactoryPresets[249].entryName[0] == '2' && kFactoryPresets[249].airEnabled == 0);

TEST (FactoryBank, EveryRowFollowsTheRule)
{
    ASSERT_EQ (kFactoryPresets.size(), 250u);

    for (int index = 0; index < 250; ++index)
        expectRow (index, expectedRow (index));
}

TEST (FactoryBank, WorkedRows)
{
    // Written as literals so that a mistake in expectedRow cannot confirm itself. The rows lie
    // around the places where the index arithmetic turns over: 19 to 20 is a change of genre, and
    // 239 to 240 the start of the shorter last one.
    const std::pair<int, ExpectedRow> cases[] = {
        { 0, { "1. Pop Very Soft Air TP", 0, 8, 80, 80, 0, 1, 1 } },
        { 11, { "12. Pop Soft Air", 2, 8, 80, 80, 0, 0, 1 } },
        { 19, { "20. Pop Very Loud", 9, 8, 80, 80, 0, 0, 0 } },
        { 20, { "21. Rock Very Soft Air TP", 0, 6, 70, 75, 3, 1, 1 } },
        { 36, { "37. Rock Soft", 2, 6, 70, 75, 3, 0, 0 } },
        { 239, { "240. Lo-Fi Very Loud", 9, 8, 80, 85, 2, 0, 0 } },
        { 240, { "241. Mastering Very Soft Air TP", 0, 10, 100, 100, 0, 1, 1 } },
        { 244, { "245. Mastering Very Loud Air TP", 9, 10, 100, 100, 0, 1, 1 } },
        { 249, { "250. Mastering Very Loud TP", 9, 10, 100, 100, 0, 1, 0 } },
    };

    for (const auto& [index, expected] : cases)
        expectRow (index, expected);
}

TEST (FactoryBank, NamesAreUniqueAndNumberedByRow)
{
    std::set<juce::String> seen;

    for (size_t row = 0; row < kFactoryPresets.size(); ++row)
    {
        const juce::String name (kFactoryPresets[row].entryName);
        // The second member of the result is false when the name was already in the set.
        EXPECT_TRUE (seen.insert (name).second) << name;
        EXPECT_EQ (name.upToFirstOccurrenceOf (". ", false, false), juce::String ((int) row + 1)) << name;
        EXPECT_TRUE (name.containsOnly (" .-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) << name;
    }
}

TEST (FactoryBank, MasteringAlwaysLimitsTruePeak)
{
    int masteringRows = 0;

    for (const auto& row : kFactoryPresets)
    {
        // The spaces on both sides match the genre as a whole word inside the name.
        if (juce::String (row.entryName).contains (" Mastering "))
        {
            ++masteringRows;
            EXPECT_EQ (row.truePeakEnabled, 1) << row.entryName;
        }
    }

    // Two variants of five steps each. The count also keeps the loop from passing because no name
    // matched.
    EXPECT_EQ (masteringRows, 10);
}

// Applying a preset must never have a value limited or moved off its step.
TEST (FactoryBank, EveryValueLiesInsideItsParameterAndOnItsStep)
{
    NVZarvelAudioProcessor processor;

    // The limits are checked separately because the conversion below would pull an outside value
    // back in, and the range comparison names the broken limit directly.
    auto expectStorable = [&processor] (const FactoryPreset& row, const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_GE (value, range.start) << row.entryName << " " << id;
        EXPECT_LE (value, range.end) << row.entryName << " " << id;

        // The round trip through 0 to 1 snaps to the step grid, so a value off its step comes back
        // changed. The tolerance admits float rounding: -0.1 returns as about -0.1000004.
        const auto stored = parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        EXPECT_NEAR (stored, value, 1.0e-5f) << row.entryName << " " << id;
    };

    for (const auto& row : kFactoryPresets)
    {
        expectStorable (row, gainID, row.gainDb);
        expectStorable (row, ceilingID, row.ceilingDb);
        expectStorable (row, lookaheadID, row.lookaheadMs);
        expectStorable (row, attackID, row.attackPercent);
        expectStorable (row, releaseID, row.releasePercent);
        expectStorable (row, modeID, (float) row.modeIndex);
        // The switches are compared with 1 directly instead of being converted through their
        // parameters.
        EXPECT_LE (row.truePeakEnabled, 1) << row.entryName;
        EXPECT_LE (row.airEnabled, 1) << row.entryName;
    }
}
