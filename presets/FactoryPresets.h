#pragma once

#include <array>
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
inline constexpr int kNameCapacity = 40; // the longest name has 32 characters

constexpr int countRows()
{
    int rows = 0;
    for (const auto& genre : kGenres)
        rows += genre.numVariants * kNumSteps;
    return rows;
}

static_assert (countRows() == kNumPresets);

// Where a row sits in the bank: index = 20 genre + 5 variant + step.
struct RowPlace
{
    int genre, variant, step;
};

constexpr RowPlace placeOf (int index)
{
    return { index / kRowsPerGenre, index % kRowsPerGenre / kNumSteps, index % kNumSteps };
}

constexpr bool everyRowHasItsVariant()
{
    for (int index = 0; index < kNumPresets; ++index)
        if (const auto place = placeOf (index); place.variant >= kGenres[place.genre].numVariants)
            return false;
    return true;
}

static_assert (everyRowHasItsVariant());

struct NameTable
{
    char text[kNumPresets][kNameCapacity];
};

class NameWriter
{
public:
    constexpr explicit NameWriter (char* destination)
        : text (destination)
    {
    }

    constexpr void add (char c)
    {
        if (length + 1 >= kNameCapacity)
            throw "preset name too long"; // stops the compile: kNameCapacity must grow
        text[length++] = c;
        text[length] = 0;
    }

    constexpr void add (const char* source)
    {
        while (*source != 0)
            add (*source++);
    }

    constexpr void addNumber (int number)
    {
        int divisor = 1;
        while (number / divisor >= 10)
            divisor *= 10;

        for (; divisor > 0; divisor /= 10)
            add ((char) ('0' + number / divisor % 10));
    }

private:
    char* text;
    int length = 0;
};

// "37. Rock Soft": number, genre, loudness step, variant suffix.
constexpr NameTable makeNameTable()
{
    NameTable table {};

    for (int index = 0; index < kNumPresets; ++index)
    {
        const auto place = placeOf (index);
        NameWriter name (table.text[index]);
        name.addNumber (index + 1);
        name.add (". ");
        name.add (kGenres[place.genre].name);
        name.add (" ");
        name.add (kLoudnessSteps[place.step].word);
        name.add (kVariants[place.variant].suffix);
    }

    return table;
}

inline constexpr NameTable kNameTable = makeNameTable();

constexpr std::array<FactoryPreset, kNumPresets> makeBank()
{
    std::array<FactoryPreset, kNumPresets> bank {};

    for (int index = 0; index < kNumPresets; ++index)
    {
        const auto place = placeOf (index);
        const auto& genre = kGenres[place.genre];
        const auto& variant = kVariants[place.variant];

        bank[(std::size_t) index] = { kNameTable.text[index],
                                      kLoudnessSteps[place.step].gainDb,
                                      kCeilingDb,
                                      genre.lookaheadMs,
                                      genre.attackPercent,
                                      genre.releasePercent,
                                      genre.modeIndex,
                                      variant.truePeakEnabled,
                                      variant.airEnabled };
    }

    return bank;
}
} // namespace factory_bank

inline constexpr std::array<FactoryPreset, factory_bank::kNumPresets> kFactoryPresets = factory_bank::makeBank();
