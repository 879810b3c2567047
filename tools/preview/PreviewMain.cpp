// Paints the plug-in window at 960 x 540 from the embedded pictures, the way the editor paints it with
// every control at rest: black ground, the background picture, each knob at its parameter's default,
// both switches on and the first mode. The meters are at their floor and draw nothing.

#include "BinaryData.h"
#include "editor/FilmstripLookAndFeels.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

#include <iostream>

namespace
{
// Every coordinate passed to Layout::map is in this 960 x 540 space, whatever the size of the
// target.
constexpr float designWidth = 960.0f, designHeight = 540.0f;

// The result is an invalid image if the data cannot be decoded, hence the isValid checks before
// drawing.
juce::Image picture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Fits the design area into a window without distorting it and centres it. A 1200 x 540 window
// gives scale min (1.25, 1) = 1, content of 960 x 540 and originX 120.
struct Layout
{
    // Has to stay declared ahead of the content sizes: members are initialised in declaration
    // order, and both sizes are computed from it.
    float scale;
    int originX, originY, contentWidth, contentHeight;

    Layout (int width, int height)
        : scale (juce::jmin ((float) width / designWidth, (float) height / designHeight))
        , contentWidth (juce::roundToInt (designWidth * scale))
        , contentHeight (juce::roundToInt (designHeight * scale))
    {
        originX = (width - contentWidth) / 2;
        originY = (height - contentHeight) / 2;
    }

    juce::Rectangle<int> map (float x, float y, float w, float h) const
    {
        // Position and size are rounded separately, so a control's size doesn't depend on where it
        // sits. The right edge can differ by a pixel from rounding the sum: 204.3 and 89.3 give
        // 204 + 89 = 293, not 294.
        return { originX + juce::roundToInt (x * scale), originY + juce::roundToInt (y * scale), juce::roundToInt (w * scale), juce::roundToInt (h * scale) };
    }
};

void drawToggle (juce::Graphics& g, const FilmstripToggleLookAndFeel& lf, juce::Rectangle<int> area)
{
    // Frames are stacked vertically, so frame k starts at row k * frameHeight. Nothing in main
    // sets currentFrame; the frame shown is the one the look-and-feel starts with.
    if (lf.image.isValid() && lf.numFrames > 0 && lf.frameHeight > 0)
        g.drawImage (lf.image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, lf.currentFrame * lf.frameHeight, lf.frameWidth, lf.frameHeight);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: zarvel-preview OUT.png\n";
        // Exit code 2 means wrong usage, 1 a failed write.
        return 2;
    }

    // Declared before the processor and the images so that it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juceInit;
    NVZarvelAudioProcessor processor;

    FilmstripKnobLookAndFeel gain, ceiling, release, attack, lookahead;
    FilmstripToggleLookAndFeel truePeak, air;
    // The gain strip is spread over four pictures, passed in the order of their part numbers; each
    // other knob has a single strip.
    gain.setFilmstripParts ({ picture (BinaryData::Knob_Movement__Gain_part0_png, BinaryData::Knob_Movement__Gain_part0_pngSize),
                              picture (BinaryData::Knob_Movement__Gain_part1_png, BinaryData::Knob_Movement__Gain_part1_pngSize),
                              picture (BinaryData::Knob_Movement__Gain_part2_png, BinaryData::Knob_Movement__Gain_part2_pngSize),
                              picture (BinaryData::Knob_Movement__Gain_part3_png, BinaryData::Knob_Movement__Gain_part3_pngSize) });
    ceiling.setFilmstrip (picture (BinaryData::Knob_Movement__Ceiling_png, BinaryData::Knob_Movement__Ceiling_pngSize));
    release.setFilmstrip (picture (BinaryData::Knob_Movement__Release_png, BinaryData::Knob_Movement__Release_pngSize));
    attack.setFilmstrip (picture (BinaryData::Knob_Movement__Attack_png, BinaryData::Knob_Movement__Attack_pngSize));
    lookahead.setFilmstrip (picture (BinaryData::Knob_Movement__Lookahead_png, BinaryData::Knob_Movement__Lookahead_pngSize));
    truePeak.setFilmstrip (picture (BinaryData::Vertical_Toggle_Movement__True_Peak_png, BinaryData::Vertical_Toggle_Movement__True_Peak_pngSize));
    air.setFilmstrip (picture (BinaryData::Vertical_Toggle_Movement__Air_png, BinaryData::Vertical_Toggle_Movement__Air_pngSize));
    const auto modeImage = picture (BinaryData::Mode_Movement_png, BinaryData::Mode_Movement_pngSize);

    juce::Image window (juce::Image::RGB, (int) designWidth, (int) designHeight, true);
    juce::Graphics g (window);
    g.fillAll (juce::Colours::black);

    // The window has the design size, so here the scale is 1 and the origin is 0, 0.
    const Layout layout (window.getWidth(), window.getHeight());
    const auto background = picture (BinaryData::Zarvel_Base_Image_png, BinaryData::Zarvel_Base_Image_pngSize);
    if (background.isValid())
        g.drawImage (background, juce::Rectangle<float> ((float) layout.originX, (float) layout.originY, (float) layout.contentWidth, (float) layout.contentHeight));

    // A linear range's proportion of travel is the parameter's normalised value.
    const auto atDefault = [&] (const juce::String& id)
    { return processor.apvts.getParameter (id)->getDefaultValue(); };

    // Call order is paint order, and the boxes overlap. Gain covers x 346 to 600 and y 189 to 448,
    // release x 258 to 393 and y 410 to 517, so release paints over gain's lower left corner. Each
    // id must be registered with the processor, since atDefault dereferences the parameter it
    // finds.
    gain.drawFrame (g, layout.map (346.3f, 189.0f, 253.7f, 259.0f), atDefault (gainID));
    ceiling.drawFrame (g, layout.map (148.3f, 396.0f, 135.0f, 107.3f), atDefault (ceilingID));
    release.drawFrame (g, layout.map (257.7f, 410.3f, 135.0f, 107.3f), atDefault (releaseID));
    attack.drawFrame (g, layout.map (554.0f, 409.3f, 123.0f, 98.3f), atDefault (attackID));
    lookahead.drawFrame (g, layout.map (677.0f, 405.0f, 116.3f, 98.7f), atDefault (lookaheadID));

    drawToggle (g, truePeak, layout.map (204.3f, 224.7f, 89.3f, 112.0f));
    drawToggle (g, air, layout.map (668.0f, 224.3f, 89.7f, 111.7f));

    if (modeImage.isValid())
    {
        // The strip holds five equally high frames, and source row 0 selects the first one.
        const auto frameHeight = modeImage.getHeight() / 5;
        const auto area = layout.map (416.7f, 453.7f, 126.7f, 54.0f);
        g.drawImage (modeImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, modeImage.getWidth(), frameHeight);
    }

    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    // FileOutputStream appends to an existing file, so without this the new PNG would land behind
    // the old contents.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (window, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
