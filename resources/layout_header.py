#!/usr/bin/python3
"""Writes the artwork's layout (resources/artgen/layout.py) as a C++ header, so that the window, its
meters and the tests place everything where the pictures were drawn for it.

    python3 resources/layout_header.py OUT.h

The build runs this; layout.py needs nothing beyond Python 3 itself.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from artgen import layout  # noqa: E402


def f(v):
    text = repr(float(v))
    return text + "f"


def rect(r):
    return "{ %s }" % ", ".join(f(v) for v in r)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: layout_header.py OUT.h")
    L = layout
    out = ["// Generated from resources/artgen/layout.py by resources/layout_header.py: edit the layout, not this.",
           "#pragma once",
           "",
           "namespace artlayout",
           "{",
           "struct Rect",
           "{",
           "    float x, y, w, h;",
           "};",
           "struct MeterWindow",
           "{",
           "    float x0, x1, y0, y1;",
           "};",
           "struct MeterBar",
           "{",
           "    float x, y, width;",
           "};",
           "struct ScaleMark",
           "{",
           "    float value, y; // dB (or LU) engraved, and the design y at which the front draws it",
           "};",
           "",
           "constexpr float designWidth = %s, designHeight = %s;" % (f(L.DESIGN_W), f(L.DESIGN_H)),
           "constexpr int pixelsPerUnit = %d;" % L.PX_PER_UNIT,
           "constexpr int knobFrameCount = %d, toggleFrameCount = %d, modeFrameCount = %d;"
           % (L.KNOB_FRAMES_COUNT, L.TOGGLE_FRAMES_COUNT, len(L.MODE_NAMES)),
           ""]

    def group(name, table, kind="Rect", convert=rect):
        out.append("namespace %s" % name)
        out.append("{")
        for key, value in table.items():
            out.append("    constexpr %s %s %s;" % (kind, key, convert(value)))
        out.append("} // namespace %s" % name)
        out.append("")

    out.append("// Mouse areas and labels of the window's layout.")
    group("sliders", L.SLIDERS)
    group("toggles", L.TOGGLES)
    group("valueLabels", L.VALUE_LABELS)
    group("presetBar", L.PRESET_BAR)
    out.append("constexpr Rect modeButtons[] = { %s };" % ", ".join(rect(r) for r in L.MODE_BUTTONS))
    out.append("constexpr Rect modeLabel %s;" % rect(L.MODE_LABEL))
    out.append("")
    out.append("// Where the paint routine draws each strip's frame.")
    group("knobFrames", L.KNOB_FRAMES)
    group("toggleFrames", L.TOGGLE_FRAMES)
    out.append("constexpr Rect modeFrame %s;" % rect(L.MODE_FRAME))
    out.append("")
    out.append("// Clear windows of the background picture, and the meter bars drawn behind them.")
    group("meterWindows", L.METER_WINDOWS, "MeterWindow")
    out.append("constexpr MeterBar meterBars[] = { %s };" % ", ".join(rect(b) for b in L.METER_BARS))
    out.append("constexpr float meterBarHeight = %s;" % f(L.METER_BAR_HEIGHT))
    out.append("")
    out.append("// The scales engraved beside the meter windows.")
    for name, (_, _, _, values, _) in L.SCALES.items():
        marks = ", ".join("{ %s, %s }" % (f(v), f(L.scale_mark_y(name, v))) for v in values)
        out.append("constexpr ScaleMark %sMarks[] = { %s };" % (name, marks))
    out.append("} // namespace artlayout")

    with open(sys.argv[1], "w") as header:
        header.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
