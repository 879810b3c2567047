#include "editor/PluginEditor.h"

#include "editor/MeterLayout.h"
#include "editor/WindowLayout.h"

// The window is painted from a canvas that holds exactly what the painting as designed gives, kept up
// to date piece by piece: a meter window when its bars moved, a control's frame when it changed. Each
// piece is recomposed from parts drawn whole and copied pixel for pixel (the background, each frame),
// because the framework's renderer samples a scaled picture from where a clipped span starts, so the
// same picture drawn under another clip can come out a level different. Only the meters are drawn
// under a clip, and only inside rectangles edged by opaque background, where that cannot show.

namespace
{
// Screen columns a bar can draw into: its slab, its peak marker and its readout (fh wide, centred on the
// bar), with pixels of anti-aliasing and glyph overhang to spare.
juce::Range<float> barColumns (const PerspectiveCamera& camera, const MeterBarPlacement& p)
{
    const auto scale = camera.viewportWidth / 960.0f;
    const auto magnification = 1.03213f * scale;
    const auto left = camera.offsetX + 480.0f * scale + magnification * (p.x - 480.0f);
    const auto right = camera.offsetX + 480.0f * scale + magnification * (p.x + p.width - 480.0f);
    const auto readout = juce::jmax (6.0f, p.width * scale * 0.75f);
    return { juce::jmin (left, (left + right - readout) * 0.5f) - 3.0f, juce::jmax (right, (left + right + readout) * 0.5f) + 3.0f };
}

void clear (juce::Image& image, juce::Rectangle<int> area)
{
    image.clear (area.getIntersection (image.getBounds()));
}
} // namespace

void NVZarvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The layers hold pixels for this window's own size: a scaled context (a host's scale factor, a
    // snapshot at another scale) gets the drawing as designed.
    const auto unscaled = ! g.isVectorDevice() && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;

    if (paintsAsDesigned || ! unscaled || ! backgroundImage.isValid())
        paintAsDesigned (g);
    else
        paintFromLayers (g);
}

void NVZarvelAudioProcessorEditor::paintAsDesigned (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    for (size_t i = 0; i < meterBars.size(); ++i)
        paintMeterBar (g, meterBars[i], camera, kMeterBars[i]);

    if (backgroundImage.isValid())
    {
        pictures->ensureRows (backgroundImage, { 0, backgroundImage.getHeight() });
        g.drawImage (backgroundImage, WindowLayout::forSize (getWidth(), getHeight(), designWidth, designHeight).content());
    }

    for (size_t control = 0; control < numControls; ++control)
        drawControlFrame (g, control);
}

std::array<juce::Rectangle<int>, NVZarvelAudioProcessorEditor::numControls> NVZarvelAudioProcessorEditor::controlFrameAreas() const
{
    const auto layout = WindowLayout::forSize (getWidth(), getHeight(), designWidth, designHeight);
    using namespace artlayout;
    return { layout.map (knobFrames::gain), layout.map (knobFrames::ceiling), layout.map (knobFrames::release), layout.map (knobFrames::attack), layout.map (knobFrames::lookahead), layout.map (toggleFrames::truePeak), layout.map (toggleFrames::air), layout.map (modeFrame) };
}

void NVZarvelAudioProcessorEditor::drawControlFrame (juce::Graphics& g, size_t control)
{
    const auto [picture, source] = frameSourceOf (control);
    if (! picture.isValid())
        return;

    const auto area = controlFrameAreas()[control];
    pictures->ensureRows (picture, { source.getY(), source.getBottom() });
    g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

std::array<NVZarvelAudioProcessorEditor::FrameKey, NVZarvelAudioProcessorEditor::numControls> NVZarvelAudioProcessorEditor::currentFrameKeys()
{
    std::array<FrameKey, numControls> keys {};

    for (size_t control = 0; control < numControls; ++control)
    {
        const auto [picture, source] = frameSourceOf (control);
        keys[control] = { picture.getPixelData(), source.getY() };
    }

    return keys;
}

void NVZarvelAudioProcessorEditor::prefetchVisibleFrames()
{
    // The first paint waits for these: have the decoding threads start on them.
    for (size_t control = 0; control < numControls; ++control)
    {
        const auto [picture, source] = frameSourceOf (control);
        pictures->prefetchRows (picture, { source.getY(), source.getBottom() });
    }
}

void NVZarvelAudioProcessorEditor::repaintFrame (size_t control)
{
    repaint (controlFrameAreas()[control].expanded (1));
}

void NVZarvelAudioProcessorEditor::repaintKnobFrame (const juce::Slider& slider)
{
    const auto all = knobs();
    for (size_t control = 0; control < all.size(); ++control)
        if (all[control].slider == &slider)
            repaintFrame (control);
}

void NVZarvelAudioProcessorEditor::paintFromLayers (juce::Graphics& g)
{
    if (! canvas.isValid() || canvas.getBounds() != getLocalBounds())
        buildLayers();
    else
        refreshLayers();

    g.drawImageAt (canvas, 0, 0);
}

std::pair<juce::Image, juce::Rectangle<int>> NVZarvelAudioProcessorEditor::frameSourceOf (size_t control)
{
    if (control < truePeakControl)
    {
        const auto knob = knobs()[control];
        const auto source = knob.look->frameSource ((float) knob.slider->valueToProportionOfLength (knob.slider->getValue()));
        if (source.imageIndex < 0)
            return {};
        return { knob.look->images[(size_t) source.imageIndex], source.area };
    }

    if (control < modeControl)
    {
        const auto& look = control == truePeakControl ? truePeakToggleLookAndFeel : airToggleLookAndFeel;
        if (! look.image.isValid() || look.numFrames <= 0 || look.frameHeight <= 0)
            return {};
        return { look.image, { 0, look.currentFrame * look.frameHeight, look.frameWidth, look.frameHeight } };
    }

    if (! modeImage.isValid())
        return {};
    const auto frameHeight = modeImage.getHeight() / artlayout::modeFrameCount;
    return { modeImage, { 0, selectedModeIndex * frameHeight, modeImage.getWidth(), frameHeight } };
}

void NVZarvelAudioProcessorEditor::drawFrameLayer (size_t control)
{
    auto& layer = frameLayers[control];
    const auto area = controlFrameAreas()[control];
    const auto [picture, source] = frameSourceOf (control);

    // Drawn at its own size a frame is shifted by whole pixels and comes out as the picture's own
    // pixels: the layer is that part of the picture, without drawing or copying.
    if (picture.isValid() && source.getWidth() == area.getWidth() && source.getHeight() == area.getHeight() && getLocalBounds().contains (area))
    {
        pictures->ensureRows (picture, { source.getY(), source.getBottom() });
        layer.area = area;
        layer.pixels = picture.getClippedImage (source);
        return;
    }

    // Otherwise drawn whole, with the window's own coordinates, then copied out: the pixels paint blends.
    layer.area = area.expanded (1).getIntersection (getLocalBounds());
    auto& scratch = backgroundLayers->scratch;
    {
        juce::Graphics g (scratch);
        drawControlFrame (g, control);
    }
    layer.pixels = layer.area.isEmpty() ? juce::Image() : scratch.getClippedImage (layer.area).createCopy();
    clear (scratch, layer.area);
}

void NVZarvelAudioProcessorEditor::recomposeCanvas (const juce::RectangleList<int>& areas)
{
    // A meter window the areas touch is recomposed whole, so that the meters' clip always runs where
    // the background is opaque.
    const auto& regions = backgroundLayers->meterRegions;
    auto clip = areas;
    for (const auto& region : regions)
        if (areas.intersects (region.area))
            clip.add (region.area);
    clip.clipTo (getLocalBounds());

    juce::Graphics g (canvas);
    g.reduceClipRegion (clip);
    {
        // The ground, where no meter window is about to be painted over it.
        const juce::Graphics::ScopedSaveState state (g);
        for (const auto& region : regions)
            g.excludeClipRegion (region.area);
        g.drawImageAt (backgroundLayers->ground, 0, 0);
    }

    for (size_t r = 0; r < regions.size(); ++r)
    {
        const auto& region = regions[r];
        if (region.area.isEmpty() || ! clip.intersects (region.area))
            continue;

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (region.area);
        g.fillAll (juce::Colours::black);

        for (size_t i = 0; i < meterBars.size(); ++i)
            if (barColumns (camera, kMeterBars[i]).intersects ({ (float) region.area.getX(), (float) region.area.getRight() }))
                paintMeterBar (g, meterBars[i], camera, kMeterBars[i]);

        // Blending a clear pixel changes nothing: leave out where the window is wholly clear.
        g.excludeClipRegion (region.clear);
        g.drawImageAt (region.background, region.area.getX(), region.area.getY());
        meterRegionStale[r] = false;
    }

    for (const auto& layer : frameLayers)
        if (layer.pixels.isValid() && clip.intersects (layer.area))
            g.drawImageAt (layer.pixels, layer.area.getX(), layer.area.getY());
}

void NVZarvelAudioProcessorEditor::refreshLayers()
{
    // Everything that changed since the last paint, recomposed in one go.
    juce::RectangleList<int> changed;
    const auto keys = currentFrameKeys();

    for (size_t control = 0; control < numControls; ++control)
        if (keys[control] != frameLayers[control].key)
        {
            changed.add (frameLayers[control].area);
            drawFrameLayer (control);
            frameLayers[control].key = keys[control];
            changed.add (frameLayers[control].area);
        }

    for (size_t r = 0; r < meterRegionStale.size(); ++r)
        if (meterRegionStale[r])
            changed.add (backgroundLayers->meterRegions[r].area);

    if (! changed.isEmpty())
        recomposeCanvas (changed);
}

void NVZarvelAudioProcessorEditor::buildLayers()
{
    pictures->ensureRows (backgroundImage, { 0, backgroundImage.getHeight() });
    backgroundLayers = BackgroundLayers::forSize (backgroundImage, getWidth(), getHeight());
    meterRegionStale = {};

    const auto keys = currentFrameKeys();
    for (size_t control = 0; control < numControls; ++control)
    {
        drawFrameLayer (control);
        frameLayers[control].key = keys[control];
    }

    canvas = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
    recomposeCanvas (juce::RectangleList<int> (getLocalBounds()));
}
