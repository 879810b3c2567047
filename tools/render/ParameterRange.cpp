/*
 * Checks a typed value against the parameter's own range and words the refusal, with the rule
 * chosen by the parameter's class.
 */
#include "ParameterRange.h"

namespace
{
juce::String formatNumber (double value)
{
    // Zeros go before the point: 0.500000 becomes 0.5, and 10.000000 becomes 10 because trimming
    // zeros stops at the point.
    auto text = juce::String (value, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.0000001 is trimmed to "-0".
    return text == "-0" ? juce::String ("0") : text;
}
} // namespace

juce::String checkParameterValue (const juce::RangedAudioParameter& parameter, double value, const juce::String& text)
{
    const auto& range = parameter.getNormalisableRange();
    const auto start = (double) range.start, end = (double) range.end;
    const auto id = parameter.getParameterID();
    // A NaN fails both comparisons and so counts as out of range.
    const bool inRange = value >= start && value <= end;

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        if (value != start && value != end)
            return id + " must be " + formatNumber (start) + " or " + formatNumber (end) + ", not " + text;
        return {};
    }

    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
    {
        // With a range of 0 to 3, 1.5 is refused although it lies inside.
        if (! inRange || value != std::floor (value))
            return id + " must be a whole number from " + formatNumber (start) + " to " + formatNumber (end) + ", not " + text;
        return {};
    }

    if (! inRange)
    {
        const auto unit = parameter.getLabel();
        return id + " must be from " + formatNumber (start) + " to " + formatNumber (end) + (unit.isEmpty() ? "" : " " + unit) + ", not " + text;
    }
    return {};
}
