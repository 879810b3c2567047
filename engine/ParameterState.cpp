#include "engine/ParameterState.h"

#include <charconv>
#include <cmath>

bool isFiniteNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return std::isfinite ((double) value);

    if (! value.isString())
        return false;

    const auto text = value.toString().trim();

    if (text.isEmpty())
        return false;

    // from_chars ignores the C locale, so a decimal comma in the host's locale cannot change the reading.
    const auto utf8 = text.toStdString();
    const auto* first = utf8.data() + (utf8.front() == '+' ? 1 : 0);
    const auto* last = utf8.data() + utf8.size();
    double parsed = 0.0;
    const auto [end, error] = std::from_chars (first, last, parsed);
    return error == std::errc() && end == last && std::isfinite (parsed);
}

void restoreParameterTree (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& restored)
{
    static const juce::Identifier paramType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };

    auto tree = restored.createCopy();

    for (auto child : tree)
        if (child.hasProperty (valueProperty) && ! isFiniteNumber (child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);

    // Left to itself the framework appends a bare child for a missing parameter and so resets it to its
    // default; appending it here with the current value keeps the value, in the framework's (sorted) order.
    juce::StringArray missing;
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
                missing.add (ranged->paramID);

    missing.sort (false);

    for (const auto& id : missing)
    {
        juce::ValueTree child { paramType };
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, apvts.getRawParameterValue (id)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    apvts.replaceState (tree);

    for (auto child : apvts.state)
    {
        if (! child.hasType (paramType) || child.hasProperty (valueProperty))
            continue;

        if (auto* parameter = apvts.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }
}
