/*
 * Sets up the meter bars from their placements and computes the camera through which they are
 * painted.
 */
#include "editor/MeterLayout.h"

void configureMeterBar (VUMeterBar& bar, const MeterBarPlacement& placement)
{
    bar.minDb = placement.minDb;
    bar.maxDb = placement.maxDb;
    bar.barColour = juce::Colour (placement.colour);
    bar.inverted = placement.inverted;
    bar.readoutOffsetDb = placement.readoutOffsetDb;
    bar.levelDb = placement.minDb;
    bar.peakDb = placement.minDb;
}

void paintMeterBar (juce::Graphics& g, const VUMeterBar& bar, const PerspectiveCamera& camera, const MeterBarPlacement& placement)
{
    bar.paintPerspective (g, camera, placement.x, placement.y, placement.width, kMeterBarHeight, kMeterBarAngle);
}

PerspectiveCamera meterCameraFor (float windowWidth, float windowHeight)
{
    // The smaller ratio keeps the whole design visible. A 1920 x 1200 window gives min(2, 2.22) =
    // 2, so a 1920 x 1080 viewport with offsets 0 and 60.
    const auto scale = juce::jmin (windowWidth / 960.0f, windowHeight / 540.0f);
    PerspectiveCamera camera;
    camera.viewportWidth = 960.0f * scale;
    camera.viewportHeight = 540.0f * scale;
    camera.offsetX = (windowWidth - camera.viewportWidth) * 0.5f;
    camera.offsetY = (windowHeight - camera.viewportHeight) * 0.5f;
    // The focal length grows with the viewport height, so it follows the design's scale; a height
    // of 1080 gives about 2667.
    camera.focalLength = camera.viewportHeight * 50.0f / 20.25f;
    return camera;
}
