"""The eleven image strips: which frames go into which file, and how each frame is drawn."""

from . import knobs, layout, modes, switches
from .canvas import Canvas
from .style import DIAL, PLATE, LCD

# File name, what it shows, first frame, frame count, palette size, transparent slot, exact colours.
STRIPS = [
    ("Knob Movement - Attack.png", "attack", 0, 128, 48, True, ()),
    ("Knob Movement - Ceiling.png", "ceiling", 0, 128, 52, True, ()),
    ("Knob Movement - Gain_part0.png", "gain", 0, 32, 62, True, ()),
    ("Knob Movement - Gain_part1.png", "gain", 32, 32, 62, True, ()),
    ("Knob Movement - Gain_part2.png", "gain", 64, 32, 62, True, ()),
    ("Knob Movement - Gain_part3.png", "gain", 96, 32, 62, True, ()),
    ("Knob Movement - Lookahead.png", "lookahead", 0, 128, 46, True, ()),
    ("Knob Movement - Release.png", "release", 0, 128, 52, True, ()),
    ("Mode Movement.png", "mode", 0, 5, 25, False, (PLATE, LCD)),
    ("Vertical Toggle Movement - Air.png", "air", 0, 30, 49, False, (PLATE,)),
    ("Vertical Toggle Movement - True Peak.png", "truePeak", 0, 30, 48, False, (PLATE,)),
]
BACKGROUND = "Zarvel Base Image.png"

# A strip pixel whose coverage stays under this (of 255) shows the front instead.
CLEAR_BELOW = 8

SS = 3
_still = {}


def frame_size(control):
    if control in knobs.FRAME_SIZES:
        return knobs.FRAME_SIZES[control]
    if control in switches.FRAME_SIZES:
        return switches.FRAME_SIZES[control]
    return modes.FRAME_SIZE


def frame_count(control):
    if control in knobs.FRAME_SIZES:
        return layout.KNOB_FRAMES_COUNT
    if control in switches.FRAME_SIZES:
        return layout.TOGGLE_FRAMES_COUNT
    return len(layout.MODE_NAMES)


def _rect(control):
    if control in layout.KNOB_FRAMES:
        return layout.KNOB_FRAMES[control]
    if control in layout.TOGGLE_FRAMES:
        return layout.TOGGLE_FRAMES[control]
    return layout.MODE_FRAME


def _canvas(control):
    x, y, w, h = _rect(control)
    fw, fh = frame_size(control)
    return Canvas(fw, fh, x, y, fw / w, fh / h, SS, base=DIAL if control in knobs.KNOBS else PLATE)


def render(control, index):
    """Frame `index` of a control as (rgb, cover): what the strip shows and how much of it is drawn
    over the front (knobs only; the other strips cover their whole rectangle)."""
    if control not in _still:
        base = _canvas(control)
        if control in knobs.KNOBS:
            knobs.draw_static(base, control)
        elif control in switches.PLATES:
            switches.draw_static(base, control)
        else:
            modes.draw_static(base)
        _still[control] = base.rgb
    cv = _canvas(control)
    cv.rgb = _still[control].copy()
    cv.track = True
    n = frame_count(control)
    if control in knobs.KNOBS:
        knobs.draw_moving(cv, control, index / (n - 1))
    elif control in switches.PLATES:
        switches.draw_moving(cv, control, index / (n - 1))
    else:
        modes.draw_moving(cv, index)
    return cv.result()
