"""Where everything sits, in design units of the 960 x 540 window.

The pictures are drawn at four picture pixels per design unit. The rectangles below are the ones the
editor uses: mouse areas and labels from its layout, frame rectangles from its paint routine.
"""

DESIGN_W, DESIGN_H = 960.0, 540.0
PX_PER_UNIT = 4

# Mouse areas (x, y, w, h). A knob or switch is drawn centred on its area.
SLIDERS = {
    "gain": (367.6, 197.4, 222.0, 213.9),
    "ceiling": (186.3, 410.7, 70.0, 70.0),
    "release": (299.1, 414.7, 70.0, 70.0),
    "attack": (590.9, 414.7, 70.0, 70.0),
    "lookahead": (703.7, 410.7, 70.0, 70.0),
}
TOGGLES = {
    "truePeak": (224.1, 251.3, 40.2, 74.4),
    "air": (695.6, 251.3, 40.2, 74.4),
}
MODE_BUTTONS = [(436.9, 468.1, 14.5, 14.5), (454.7, 468.1, 14.5, 14.5), (472.6, 468.1, 14.5, 14.5),
                (490.4, 468.1, 14.5, 14.5), (508.3, 468.1, 14.5, 14.5)]
MODE_LABEL = (425.0, 452.0, 110.0, 12.0)
VALUE_LABELS = {
    "gain": (428.6, 173.4, 100.0, 20.0),
    "ceiling": (186.4, 386.7, 70.0, 20.0),
    "release": (299.1, 390.7, 70.0, 20.0),
    "attack": (590.9, 390.7, 70.0, 20.0),
    "lookahead": (703.7, 386.7, 70.0, 20.0),
}
PRESET_BAR = {
    "menu": (344.65, 38.375, 22.55, 22.55),
    "save": (367.2, 38.375, 22.55, 22.55),
    "list": (389.75, 38.375, 180.45, 22.55),
    "previous": (570.2, 38.375, 22.55, 22.55),
    "next": (592.75, 38.375, 22.55, 22.55),
}

# Rectangles the paint routine draws each strip frame into.
KNOB_FRAMES = {
    "gain": (346.3, 189.0, 253.7, 259.0),
    "ceiling": (148.3, 396.0, 135.0, 107.3),
    "release": (257.7, 410.3, 135.0, 107.3),
    "attack": (554.0, 409.3, 123.0, 98.3),
    "lookahead": (677.0, 405.0, 116.3, 98.7),
}
TOGGLE_FRAMES = {
    "truePeak": (204.3, 224.7, 89.3, 112.0),
    "air": (668.0, 224.3, 89.7, 111.7),
}
MODE_FRAME = (416.7, 453.7, 126.7, 54.0)

# Transparent windows of the front, (x from, x to, y from, y to), and the meter bars behind them.
METER_WINDOWS = {
    "rms": (95.5, 126.25, 105.5, 478.5),
    "truePeak": (139.5, 171.75, 105.5, 478.5),
    "gainReduction": (788.25, 820.5, 117.5, 437.0),
    "loudness": (833.75, 864.5, 105.5, 478.5),
}
METER_BARS = [  # x, y, width, height 343.75, drawn through the meters' camera
    (106.575, 128.875, 12.5), (121.925, 128.875, 12.5), (152.275, 128.875, 12.5),
    (167.625, 128.875, 12.5), (779.875, 97.625, 12.5), (795.225, 97.625, 12.5),
    (825.575, 128.875, 27.85),
]
METER_BAR_HEIGHT = 343.75

# Knob travel: 270 degrees, from 7:30 to 4:30, zero pointing up.
KNOB_START_DEG, KNOB_SWEEP_DEG = -135.0, 270.0
KNOB_FRAMES_COUNT = 128
TOGGLE_FRAMES_COUNT = 30
MODE_NAMES = ["Modern", "Classic", "Warm", "Punch", "Loud"]


def centre(rect):
    x, y, w, h = rect
    return (x + w / 2.0, y + h / 2.0)


# The meters' camera maps a design point d to 270 + M (d - 270) + DY vertically (and likewise around 480
# horizontally, without DY), the same at every window size.
_K = 0.46 / 960.0
_F_OVER_Z = (540.0 * 50.0 / 20.25) / 0.619  # focal length at layout scale 1 over the bar plane's depth
METER_MAG = _K * _F_OVER_Z
METER_DY = 0.004 * _F_OVER_Z


def meter_screen_x(xd):
    return 480.0 + METER_MAG * (xd - 480.0)


def meter_screen_y(yd):
    return 270.0 + METER_MAG * (yd - 270.0) + METER_DY


def meter_level_y(bar, fraction, inverted=False):
    """Design y (at which the front is drawn) of a bar's level tip at `fraction` of its travel."""
    x, y, w = METER_BARS[bar]
    h = METER_BAR_HEIGHT
    yc = y + h / 2.0
    usable = 0.9 * h
    if inverted:
        yd = yc - usable / 2.0 + fraction * usable
    else:
        yd = yc + usable / 2.0 - fraction * usable
    return meter_screen_y(yd)


# The scales engraved beside the meter windows: the bar whose travel each follows, the values at the
# two ends of that travel, the values engraved, and whether the bar fills from its top.
SCALES = {
    "level": (0, -30.0, 6.0, (6, 0, -6, -12, -18, -24, -30), False),  # RMS and true peak, dB
    "reduction": (4, 0.0, 30.0, tuple(range(0, 31, 3)), True),  # gain reduction, dB
    "loudness": (6, -30.0, 0.0, (0, -6, -12, -18, -24, -30), False),  # short-term loudness, LUFS
}


def scale_mark_y(scale, value):
    """Design y at which the front engraves `value` of a scale: where its bar's tip then stands."""
    bar, lowest, highest, _, inverted = SCALES[scale]
    return meter_level_y(bar, (value - lowest) / (highest - lowest), inverted)
