#pragma once

#include <array>
#include <iterator>
#include <cstdint>

// The built-in bank. Only presets/ reads it; the window gets the names through PresetManager.
//
// Every row is made from three small tables (genre, variant, loudness step), so the whole bank is
// computed by the compiler and a wrong row can only come from a wrong table entry.

// One factory preset: its display name and the eight parameter values, each in the parameter's own unit.
struct FactoryPreset
{
    const char* entryName;
    float gainDb;
    float ceilingDb;
    float lookaheadMs;
    float attackPercent;
    float releasePercent;
    std::int32_t modeIndex;
    std::uint8_t truePeakEnabled;
    std::uint8_t airEnabled;
};

namespace factory_bank
{
struct Genre
{
    const char* name;
    float lookaheadMs, attackPercent, releasePercent;
    std::int32_t modeIndex;
    int numVariants;
};

struct Variant
{
    std::uint8_t truePeakEnabled, airEnabled;
    const char* suffix;
};

struct LoudnessStep
{
    const char* word;
    float gainDb;
};

inline constexpr Genre kGenres[] = {
    { "Pop", 8.0f, 80.0f, 80.0f, 0, 4 },
    { "Rock", 6.0f, 70.0f, 75.0f, 3, 4 },
    { "Electronic", 10.0f, 85.0f, 90.0f, 0, 4 },
    { "Hip-Hop", 7.0f, 75.0f, 80.0f, 3, 4 },
    { "Jazz", 12.0f, 90.0f, 95.0f, 1, 4 },
    { "Classical", 15.0f, 95.0f, 98.0f, 2, 4 },
    { "Metal", 4.0f, 60.0f, 65.0f, 4, 4 },
    { "RnB Soul", 9.0f, 85.0f, 85.0f, 2, 4 },
    { "Country", 10.0f, 85.0f, 88.0f, 1, 4 },
    { "Podcast", 6.0f, 70.0f, 70.0f, 0, 4 },
    { "Film", 18.0f, 95.0f, 98.0f, 2, 4 },
    { "Lo-Fi", 8.0f, 80.0f, 85.0f, 2, 4 },
    // Mastering comes with True Peak on only: its rows are the first two variants.
    { "Mastering", 10.0f, 100.0f, 100.0f, 0, 2 },
};

inline constexpr Variant kVariants[] = {
    { 1, 1, " Air TP" },
    { 1, 0, " TP" },
    { 0, 1, " Air" },
    { 0, 0, "" },
};

inline constexpr LoudnessStep kLoudnessSteps[] = {
    { "Very Soft", 0.0f },
    { "Soft", 2.0f },
    { "Medium", 4.0f },
    { "Loud", 6.0f },
    { "Very Loud", 9.0f },
};

inline constexpr float kCeilingDb = -0.1f;
inline constexpr int kMaxVariants = 4;
inline constexpr int kNumSteps = 5;
inline constexpr int kRowsPerGenre = kMaxVariants * kNumSteps;
inline constexpr int kNumPresets = 250;
inline constexpr int kNameCapacity = 40; // "250. Mastering Very Loud Air TP" and its kin are far shorter

constexpr int countRows()
{
    int rows = 0;
    for (const auto& genre : kGenres)
        rows += genre.numVariants * kNumSteps;
    return rows;
}

static_assert (countRows() == kNumPresets);

struct NameTable
{
    char text[kNumPresets][kNameCapacity];
};

constexpr int append (char* destination, int length, const char* source)
{
    while (*source != 0)
    {
        if (length + 1 >= kNameCapacity)
            throw "preset name too long"; // stops the compile: the table must grow
        destination[length++] = *source++;
    }
    destination[length] = 0;
    return length;
}

constexpr int appendNumber (char* destination, int length, int number)
{
    char digits[12] {};
    int count = 0;
    do
    {
        digits[count++] = (char) ('0' + number % 10);
        number /= 10;
    } while (number > 0);

    char reversed[12] {};
    for (int i = 0; i < count; ++i)
        reversed[i] = digits[count - 1 - i];

    return append (destination, length, reversed);
}

// Visits every (genre, variant, step) in bank order; the row index is 20 g + 5 v + s.
template <typename Visitor>
constexpr void forEachRow (Visitor&& visit)
{
    for (int g = 0; g < (int) std::size (kGenres); ++g)
        for (int v = 0; v < kGenres[g].numVariants; ++v)
            for (int s = 0; s < kNumSteps; ++s)
                visit (g * kRowsPerGenre + v * kNumSteps + s, kGenres[g], kVariants[v], kLoudnessSteps[s]);
}

constexpr NameTable makeNameTable()
{
    NameTable table {};
    forEachRow ([&table] (int index, const Genre& genre, const Variant& variant, const LoudnessStep& step)
                {
                        auto* name = table.text[index];
                        int length = appendNumber (name, 0, index + 1);
                        length = append (name, length, ". ");
                        length = append (name, length, genre.name);
                        length = append (name, length, " ");
                        length = append (name, length, step.word);
                        append (name, length, variant.suffix); });
    return table;
}

inline constexpr NameTable kNameTable = makeNameTable();

constexpr std::array<FactoryPreset, kNumPresets> makeBank()
{
    std::array<FactoryPreset, kNumPresets> bank {};
    forEachRow ([&bank] (int index, const Genre& genre, const Variant& variant, const LoudnessStep& step)
                { bank[(size_t) index] = { kNameTable.text[index],
                                           step.gainDb,
                                           kCeilingDb,
                                           genre.lookaheadMs,
                                           genre.attackPercent,
                                           genre.releasePercent,
                                           genre.modeIndex,
                                           variant.truePeakEnabled,
                                           variant.airEnabled }; });
    return bank;
}
} // namespace factory_bank

inline constexpr std::array<FactoryPreset, factory_bank::kNumPresets> kFactoryPresets = factory_bank::makeBank();
