/*
 * Turns the command line into a RenderOptions in a single pass. Options that take a value fetch it
 * through one helper that moves the loop's index on, and whatever does not begin with "--" is
 * collected as a path. The first mistake ends the parse with a message in the error argument.
 * Parameter names and ranges are not checked here, since that needs the processor; main does it
 * later.
 */
#include "RenderOptions.h"

#include "engine/ParameterState.h"

#include <cmath>

std::optional<double> parseNumber (const juce::String& text)
{
    // Must come before the conversion, because getDoubleValue gives 0 for text that is no number.
    if (! isFiniteNumber (juce::var (text)))
        return std::nullopt;

    return text.trim().getDoubleValue();
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    juce::StringArray positional;

    // Advances the caller's index onto the value, so the loop's own increment then steps past it.
    // The next argument is taken whatever it looks like, even when it begins with "--".
    auto valueAfter = [&] (int& i) -> std::optional<juce::String>
    {
        if (i + 1 >= args.size())
        {
            error = args[i] + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };

    for (int i = 0; i < args.size(); ++i)
    {
        // Stays bound to the option's name after valueAfter has moved the index.
        const auto& arg = args[i];

        if (arg == "--block" || arg == "--format")
        {
            const auto text = valueAfter (i);
            if (! text)
                return std::nullopt;

            const auto number = parseNumber (*text);
            const int whole = number ? (int) *number : 0;

            if (arg == "--block")
            {
                // The comparison with the truncated number refuses fractions: 512.5 gives 512,
                // which differs.
                if (! number || *number != whole || whole < 1 || whole > 65536)
                {
                    error = "--block needs a whole number from 1 to 65536, not '" + *text + "'";
                    return std::nullopt;
                }
                options.blockSize = whole;
            }
            else
            {
                if (! number || (whole != 24 && whole != 32) || *number != whole)
                {
                    error = "--format is 24 or 32, not '" + *text + "'";
                    return std::nullopt;
                }
                options.bitDepth = whole;
            }
        }
        else if (arg == "--set")
        {
            const auto text = valueAfter (i);
            if (! text)
                return std::nullopt;

            // Split at the first "=", so "gain=6" gives "gain" and "6", while "a=b=c" leaves
            // "b=c", which is then refused as a number.
            const auto id = text->upToFirstOccurrenceOf ("=", false, false).trim();
            const auto valueText = text->fromFirstOccurrenceOf ("=", false, false);
            const auto value = parseNumber (valueText);

            // Tested before the number, so that an argument without "=" gets the message about the
            // form.
            if (! text->contains ("=") || id.isEmpty())
            {
                error = "--set takes ID=VALUE, not '" + *text + "'";
                return std::nullopt;
            }
            if (! value)
            {
                error = "the value for " + id + " is not a number: '" + valueText + "'";
                return std::nullopt;
            }
            // Kept in the order typed; main applies them in that order, so the last of two
            // settings for one ID wins.
            options.settings.push_back ({ id, *value, valueText.trim() });
        }
        else if (arg == "--state" || arg == "--preset")
        {
            const auto text = valueAfter (i);
            if (! text)
                return std::nullopt;
            (arg == "--state" ? options.state : options.preset) = juce::File::getCurrentWorkingDirectory().getChildFile (*text);
        }
        else if (arg == "--factory")
        {
            const auto text = valueAfter (i);
            if (! text)
                return std::nullopt;

            const auto number = parseNumber (*text);
            // The range is tested on the double, so the conversion to int below is exact.
            if (! number || *number != std::floor (*number) || *number < 1 || *number > 250)
            {
                error = "--factory needs a whole number from 1 to 250, not '" + *text + "'";
                return std::nullopt;
            }
            options.factoryPreset = (int) *number;
        }
        else if (arg.startsWith ("--"))
        {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        else
        {
            positional.add (arg);
        }
    }

    // Counted only after the loop, so the two paths may stand before, between or after the
    // options.
    if (positional.size() != 2)
    {
        error = "usage: zarvel-render IN OUT [--block N] [--state FILE] [--preset FILE.zrv] [--factory N] [--set ID=VALUE]... [--format 24|32]";
        return std::nullopt;
    }

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return options;
}
