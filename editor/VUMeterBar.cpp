#include "editor/VUMeterBar.h"

#include <cmath>

namespace
{
// The design's 960 units span 0.46 world units; the camera sits 0.004 above the design's centre and
// the bars' plane lies 0.619 in front of it.
constexpr float worldPerDesignUnit = 0.0004791667f;
constexpr float cameraHeight = 0.004f;
constexpr float planeDepth = 0.619f;
constexpr float designCentreX = 480.0f, designCentreY = 270.0f;
constexpr float designWidth = 960.0f;
constexpr float degreesToRadians = 0.017453292f;
constexpr float minimumReadoutHeight = 6.0f;

// The readout box is 60 pixels long at the design size and grows with the window like its font, so
// that the framework's text drawing, which drops the glyphs that do not fit, never cuts a number.
constexpr float designReadoutLength = 60.0f;

// A flat bar reads like a thin window bar (12.5 design units wide) at the scale its width gives.
constexpr float thinBarWidth = 12.5f;

float fractionOfRange (float db, float minDb, float maxDb)
{
    auto fraction = (db - minDb) / (maxDb - minDb);

    if (fraction > 1.0f)
        fraction = 1.0f;

    if (fraction < 0.0f)
        fraction = 0.0f;

    return fraction;
}

// Bright at both edges, clear in the middle: the slab's rounded look across its width.
juce::ColourGradient acrossGradient (juce::Colour colour, juce::Point<float> from, juce::Point<float> to)
{
    juce::ColourGradient gradient (colour, from, colour, to, false);
    gradient.addColour (0.5, juce::Colours::transparentBlack);
    return gradient;
}

// Opaque at the bar's moving tip, fading toward its fixed end.
juce::ColourGradient alongGradient (juce::Colour colour, float fromY, float toY, bool inverted)
{
    if (inverted)
        return juce::ColourGradient (colour.withAlpha (0.0f), 0.0f, fromY, colour.withAlpha (1.0f), 0.0f, toY, false);

    juce::ColourGradient gradient (colour.withAlpha (1.0f), 0.0f, fromY, colour.withAlpha (0.0f), 0.0f, toY, false);
    gradient.addColour (0.75, colour.withAlpha (0.0f));
    return gradient;
}

// The number reads from bottom to top, centred on (px, py) across the bar and 2 font heights beyond it
// along the bar: toward the top for an upright bar, toward the bottom for an inverted one.
void drawReadout (juce::Graphics& g, float px, float py, float fontHeight, float boxLength, bool inverted, const juce::String& text)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, px, py));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (fontHeight));

    const auto shift = inverted ? -2.0f * fontHeight : 2.0f * fontHeight;
    const juce::Rectangle<int> box (juce::roundToInt (px - boxLength * 0.5f + shift),
                                    juce::roundToInt (py - fontHeight * 0.5f),
                                    juce::roundToInt (boxLength),
                                    juce::roundToInt (fontHeight));
    g.drawText (text, box, juce::Justification::centred, false);
}
} // namespace

VUMeterBar::~VUMeterBar() = default;

void VUMeterBar::setLevel (float newLevelDb)
{
    auto reading = newLevelDb;

    if (minDb > reading)
        reading = minDb;
    else if (maxDb < reading)
        reading = maxDb;

    // NaN passes both tests and then counts as a fall, like a reading below the level.
    if (reading >= levelDb)
        levelDb = reading;
    else
        levelDb = juce::jmax (levelDb - releaseDb, minDb);

    if (levelDb >= peakDb)
    {
        peakDb = levelDb;
        holdCounter = 0;
    }
    else
    {
        auto peak = peakDb;

        if (holdCounter++ >= holdTicks)
            peak -= peakDecayDb;

        peakDb = juce::jmax (peak, minDb);
    }
}

void VUMeterBar::paintPerspective (juce::Graphics& g, const PerspectiveCamera& camera, float x, float y, float width, float height, float angle) const
{
    const auto wx = (x + width / 2.0f - designCentreX) * worldPerDesignUnit;
    const auto wy = (designCentreY - (y + height / 2.0f)) * worldPerDesignUnit;
    const auto hw = width * worldPerDesignUnit / 2.0f;
    const auto fullLength = height * worldPerDesignUnit;
    const auto reserved = fullLength * reservedFraction;
    const auto usable = fullLength - reserved;
    const auto turn = angle * degreesToRadians;
    const auto c = std::cos (turn), sn = std::sin (turn);

    // (u, v): across the bar and along it from its centre, v growing toward the bar's top.
    const auto toScreen = [&] (float u, float v)
    {
        const auto worldX = wx + u * c - v * sn;
        const auto worldY = wy + u * sn + v * c;
        return juce::Point<float> (worldX * camera.focalLength / planeDepth + camera.viewportWidth / 2.0f + camera.offsetX,
                                   camera.viewportHeight / 2.0f - (worldY - cameraHeight) * camera.focalLength / planeDepth + camera.offsetY);
    };

    const auto fillQuad = [&] (float uA, float vA, float uB, float vB)
    {
        juce::Path quad;
        quad.startNewSubPath (toScreen (uA, vA));
        quad.lineTo (toScreen (uB, vA));
        quad.lineTo (toScreen (uB, vB));
        quad.lineTo (toScreen (uA, vB));
        quad.closeSubPath();
        g.fillPath (quad);
    };

    const auto levelFraction = fractionOfRange (levelDb, minDb, maxDb);
    const auto peakFraction = fractionOfRange (peakDb, minDb, maxDb);
    const auto length = levelFraction * usable;
    const auto vLow = inverted ? usable / 2.0f - length : -usable / 2.0f;
    const auto vHigh = inverted ? usable / 2.0f : -usable / 2.0f + length;

    const auto across = acrossGradient (barColour, toScreen (-hw, vHigh), toScreen (hw, vHigh));
    g.setGradientFill (across);
    fillQuad (-hw, vHigh, hw, vLow);

    g.setGradientFill (alongGradient (barColour, toScreen (-hw, vHigh).y, toScreen (-hw, vLow).y, inverted));
    fillQuad (-hw, vHigh, hw, vLow);

    if (levelDb > minDb)
    {
        const auto left = toScreen (-hw, vHigh).x, right = toScreen (hw, vHigh).x;
        g.setGradientFill (acrossGradient (barColour, { left, 0.0f }, { right, 0.0f }));
        const auto vEnd = inverted ? usable / 2.0f : -usable / 2.0f;
        const auto vOuter = inverted ? usable / 2.0f + reserved : -usable / 2.0f - reserved;
        fillQuad (-hw, vOuter, hw, vEnd);
    }

    if (peakDb > minDb)
    {
        const auto vPeak = inverted ? usable / 2.0f - peakFraction * usable : -usable / 2.0f + peakFraction * usable;
        g.setColour (juce::Colours::white);
        g.drawLine (juce::Line<float> (toScreen (-hw, vPeak), toScreen (hw, vPeak)), 1.5f);

        const auto layoutScale = camera.viewportWidth / designWidth;
        const auto fontHeight = juce::jmax (minimumReadoutHeight, width * camera.viewportWidth / designWidth * 0.75f);
        const auto marker = toScreen (0.0f, vPeak);
        drawReadout (g, marker.x, marker.y, fontHeight, designReadoutLength * layoutScale, inverted, juce::String (peakDb + readoutOffsetDb, 2));
    }
}

void VUMeterBar::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto barWidth = (float) w, barHeight = (float) getHeight();
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x66));

    const auto reserved = barHeight * reservedFraction;
    const auto inset = inverted ? reserved : 0.0f;
    const auto usable = barHeight - reserved;
    const auto levelFraction = fractionOfRange (levelDb, minDb, maxDb);
    const auto peakFraction = fractionOfRange (peakDb, minDb, maxDb);
    const auto length = levelFraction * usable;
    const auto y1 = inverted ? inset : usable - length;
    const auto y2 = inverted ? inset + length : usable;

    const auto across = acrossGradient (barColour, { 0.0f, 0.0f }, { barWidth, 0.0f });
    g.setGradientFill (across);

    if (inverted)
        g.fillRect (0, juce::roundToInt (y1), w, juce::roundToInt (length));
    else
        g.fillRect (0, juce::roundToInt (y1), w, juce::roundToInt (usable) - juce::roundToInt (y1));

    g.setGradientFill (alongGradient (barColour, y1, y2, inverted));
    g.fillRect (0, juce::roundToInt (y1), w, juce::roundToInt (y2 - y1));

    if (peakDb > minDb)
    {
        const auto peakY = inverted ? peakFraction * usable + inset - 2.0f : (1.0f - peakFraction) * usable;
        g.setColour (juce::Colours::white);
        g.fillRect (0, juce::roundToInt (peakY), w, 1);

        const auto fontHeight = juce::jmax (minimumReadoutHeight, 0.75f * barWidth);
        const auto boxLength = designReadoutLength * juce::jmax (1.0f, barWidth / thinBarWidth);
        drawReadout (g, barWidth / 2.0f, peakY, fontHeight, boxLength, inverted, juce::String (-(peakDb + readoutOffsetDb), 2));
    }

    if (levelDb > minDb)
    {
        g.setGradientFill (across);

        if (inverted)
            g.fillRect (0, 0, w, juce::roundToInt (reserved));
        else
            g.fillRect (0, juce::roundToInt (usable), w, juce::roundToInt (reserved));
    }
}
