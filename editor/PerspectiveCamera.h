#pragma once

/** How the window looks at its meter bars: the viewport the 960 x 540 design is drawn into, the focal
    length, and where the viewport sits in the window, all in pixels of the window. The window's layout
    fills it on every resize (meterCameraFor in MeterLayout.h); the meters only read it.
*/
struct PerspectiveCamera
{
    float viewportWidth = 960.0f;
    float viewportHeight = 540.0f;
    float focalLength = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};
