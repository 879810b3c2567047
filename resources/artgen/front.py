"""The device front: the background picture of the window, with everything that does not move."""

import math
import random

from PIL import Image, ImageChops

from . import knobs, layout, modes, switches
from .canvas import Canvas, linear, mix, polar, radial
from .style import (ACCENT, BAY, BLACK, EDGE_LIGHT, FACE_BOTTOM, FACE_TOP, GROOVE, HEADER, INK, INK_DIM,
                    WHITE, engrave, lcd, raise_, recess)

BODY = (4.0, 4.0, 952.0, 532.0, 16.0)  # the device's outline: x, y, w, h, corner radius
HEADER_BOTTOM = 78.0
BAYS = {"left": (84.0, 88.0, 96.0, 406.0), "right": (780.0, 88.0, 108.0, 406.0)}
SCREWS = [(18.0, 18.0), (942.0, 18.0), (18.0, 522.0), (942.0, 522.0)]


def draw(cv):
    body = cv.rect(*BODY)
    _body(cv, body)
    _header(cv)
    for rect in BAYS.values():
        bay = cv.rect(*rect, 5.0)
        cv.fill(bay, BAY)
        recess(cv, bay, 0.8, 0.7, 0.10)
    _meters(cv)
    _preset_bar(cv)
    for name, rect in layout.VALUE_LABELS.items():
        lcd(cv, *rect)
    for name in knobs.KNOBS:
        knobs.draw_static(cv, name)
    for name in switches.PLATES:
        switches.draw_static(cv, name)
    modes.draw_static(cv)
    modes.draw_moving(cv, -1)
    for x, y in SCREWS:
        _screw(cv, x, y)


def alpha(cv):
    """Opaque inside the outline, clear outside it and in the four meter windows."""
    a = Image.new("L", cv.rgb.size, 0)
    m = cv.rect(*BODY)
    a.paste(m.img, (m.x, m.y))
    for x0, x1, y0, y1 in layout.METER_WINDOWS.values():
        w = cv.rect(x0, y0, x1 - x0, y1 - y0, 2.5)
        a.paste(0, (w.x, w.y), w.img)
    return a.reduce(cv.ss)


def _body(cv, body):
    x, y, w, h, r = BODY
    cv.fill_with(body, linear((0, y), (0, y + h), [(0, FACE_TOP), (1, FACE_BOTTOM)]))
    _brush(cv, body)
    # Light falling from above the middle of the front.
    glow = cv.field((x, y, x + w, y + h), lambda u, v: 1.0 - min(1.0, math.hypot((u - 480.0) / 520.0,
                                                                                 (v - 150.0) / 330.0)))
    cv.fill(glow.times(body), WHITE, 0.07)
    rim = body.minus(cv.rect(x + 1.6, y + 1.6, w - 3.2, h - 3.2, r - 1.6))
    cv.fill_with(rim, linear((0, y), (0, y + h), [(0, mix(FACE_TOP, EDGE_LIGHT, 0.7)), (0.5, FACE_TOP),
                                                  (1, mix(FACE_BOTTOM, BLACK, 0.6))]), grid=48)


def _brush(cv, mask):
    """Fine horizontal grain: streaks that vary slowly along a row, so that they cost little to store."""
    rnd = random.Random(1729)
    W, H = cv.rgb.size
    cols, rows = max(2, W // 160), max(2, H // cv.ss)
    small = Image.new("L", (cols, rows))
    small.putdata([int(128 + rnd.gauss(0.0, 1.1) + 2.2 * (rnd.random() - 0.5)) for _ in range(cols * rows)])
    grain = small.resize((W, H), Image.BICUBIC)
    noisy = ImageChops.add(cv.rgb, Image.merge("RGB", (grain, grain, grain)), 1.0, -128)
    cv.rgb.paste(noisy.crop(mask.box), (mask.x, mask.y), mask.img)


def _header(cv):
    x, y, w, h, r = BODY
    band = cv.rect(x + 1.6, y + 1.6, w - 3.2, h - 3.2, r - 1.6)
    band = band.times(cv.rect(x, y, w, HEADER_BOTTOM - y))
    cv.fill_with(band, linear((0, y), (0, HEADER_BOTTOM), [(0, (34, 36, 40)), (1, HEADER)]), grid=64)
    cv.fill(cv.rect(x + 1.6, HEADER_BOTTOM, w - 3.2, 0.9), GROOVE)
    cv.fill(cv.rect(x + 1.6, HEADER_BOTTOM + 0.9, w - 3.2, 0.6), WHITE, 0.08)

    cy = layout.centre(layout.PRESET_BAR["menu"])[1]
    _emblem(cv, 40.0, cy)
    engrave(cv, cv.text(54.0, cy, "NORVANE", 8.0, align="left", tracking=3.4), INK)
    engrave(cv, cv.text(920.0, cy, "TRUE PEAK LIMITER", 6.0, align="right", tracking=2.4), INK_DIM)

    title = cv.text(480.0, 108.0, "ZARVEL", 21.0, tracking=9.5)
    cv.fill(title.shifted(0, -cv.u(0.5)), BLACK, 0.7)
    cv.fill(title.shifted(0, cv.u(0.4)), WHITE, 0.08)
    cv.fill_with(title, linear((0, 97.5), (0, 118.5), [(0, (232, 235, 239)), (0.55, (176, 181, 188)),
                                                       (1, (122, 127, 134))]))
    cv.fill(cv.rect(458.0, 128.6, 44.0, 0.9), ACCENT)
    cv.fill(cv.rect(458.0, 128.6, 44.0, 0.9).blurred(cv.u(1.2)), ACCENT, 0.5)


def _emblem(cv, cx, cy):
    outer = cv.ellipse(cx, cy, 8.5)
    cv.fill(outer.blurred(cv.u(1.6)), ACCENT, 0.35)
    cv.fill(outer, ACCENT)
    cv.fill(cv.ellipse(cx, cy, 6.9), (20, 22, 25))
    n = cv.polygon([(cx - 3.6, cy + 3.8), (cx - 3.6, cy - 3.8), (cx - 1.7, cy - 3.8), (cx + 1.7, cy + 0.9),
                    (cx + 1.7, cy - 3.8), (cx + 3.6, cy - 3.8), (cx + 3.6, cy + 3.8), (cx + 1.7, cy + 3.8),
                    (cx - 1.7, cy - 0.9), (cx - 1.7, cy + 3.8)])
    cv.fill(n, (226, 230, 235))


def _meters(cv):
    for x0, x1, y0, y1 in layout.METER_WINDOWS.values():
        bezel = cv.rect(x0 - 2.0, y0 - 2.0, x1 - x0 + 4.0, y1 - y0 + 4.0, 3.5)
        cv.fill_with(bezel, linear((0, y0), (0, y1), [(0, (66, 70, 76)), (1, (26, 28, 31))]), grid=32)
        cv.fill(cv.rect(x0 - 0.7, y0 - 0.7, x1 - x0 + 1.4, y1 - y0 + 1.4, 2.8), BLACK)

    size = 4.6
    rms, tp = layout.METER_WINDOWS["rms"], layout.METER_WINDOWS["truePeak"]
    gr, lufs = layout.METER_WINDOWS["gainReduction"], layout.METER_WINDOWS["loudness"]
    columns = {"level": (rms[1] + tp[0]) / 2.0, "reduction": (gr[1] + lufs[0]) / 2.0, "loudness": lufs[1] + 9.5}
    for scale, x in columns.items():
        for value in layout.SCALES[scale][3]:
            text = ("+%d" % value) if value > 0 and scale == "level" else str(value)
            _scale_mark(cv, x, layout.scale_mark_y(scale, value), text, size)

    captions = [("rms", "RMS", 98.0), ("truePeak", "TRUE PEAK", 98.0), ("gainReduction", "REDUCTION", 110.0),
                ("loudness", "LUFS", 98.0)]
    for key, text, y in captions:
        x0, x1 = layout.METER_WINDOWS[key][:2]
        engrave(cv, cv.text((x0 + x1) / 2, y, text, 4.4, tracking=0.6, condense=0.85), INK)
    for bar, key in ((0, "rms"), (1, "rms"), (2, "truePeak"), (3, "truePeak"), (4, "gainReduction"),
                     (5, "gainReduction")):
        bx, by, bw = layout.METER_BARS[bar]
        x = layout.meter_screen_x(bx + bw / 2)
        y = layout.METER_WINDOWS[key][3] + 7.0
        engrave(cv, cv.text(x, y, "LR"[bar % 2], 4.0), INK_DIM)


def _scale_mark(cv, x, y, text, size):
    engrave(cv, cv.text(x, y, text, size, condense=0.82), INK_DIM)


def _preset_bar(cv):
    bar = layout.PRESET_BAR
    x0 = bar["menu"][0] - 3.2
    x1 = bar["next"][0] + bar["next"][2] + 3.2
    y0, h = bar["menu"][1] - 3.0, bar["menu"][3] + 6.0
    well = cv.rect(x0, y0, x1 - x0, h, 6.0)
    cv.fill(well, BAY)
    recess(cv, well, 0.8, 0.8, 0.12)
    for key in ("menu", "save", "previous", "next"):
        x, y, w, hh = bar[key]
        cx, cy = x + w / 2, y + hh / 2
        k = cv.rect(x + 1.3, y + 1.3, w - 2.6, hh - 2.6, 3.2)
        cv.fill_with(k, linear((0, y), (0, y + hh), [(0, (66, 70, 77)), (1, (36, 39, 43))]), grid=16)
        raise_(cv, k, 0.45, 0.14, 0.5)
        _icon(cv, key, cx, cy)
    x, y, w, hh = bar["list"]
    lcd(cv, x + 1.5, y + 1.8, w - 3.0, hh - 3.6, 2.2)
    cx, cy = x + w - 7.0, y + hh / 2
    cv.fill(cv.polygon([(cx - 2.6, cy - 1.3), (cx + 2.6, cy - 1.3), (cx, cy + 1.7)]), (64, 76, 80))


def _icon(cv, key, cx, cy):
    if key == "menu":
        m = None
        for dy in (-3.3, 0.0, 3.3):
            line = cv.line(cx - 4.6, cy + dy, cx + 4.6, cy + dy, 1.5)
            m = line if m is None else m.plus(line)
    elif key == "save":
        s = 10.4
        m = cv.rect(cx - s / 2, cy - s / 2, s, s, 1.4)
        m = m.minus(cv.rect(cx - 2.2, cy - s / 2 - 1.0, 5.0, 4.0, 0.6))
        m = m.minus(cv.rect(cx - 3.4, cy + 0.3, 6.8, 3.6, 0.6))
        m = m.plus(cv.rect(cx + 0.9, cy - s / 2 + 0.6, 1.3, 2.2))
    elif key == "previous":
        m = cv.polygon([(cx + 2.6, cy - 4.0), (cx + 2.6, cy + 4.0), (cx - 3.6, cy)])
    else:
        m = cv.polygon([(cx - 2.6, cy - 4.0), (cx - 2.6, cy + 4.0), (cx + 3.6, cy)])
    engrave(cv, m, INK)


def _screw(cv, cx, cy):
    head = cv.ellipse(cx, cy, 5.0)
    cv.fill(head.shifted(cv.u(0.3), cv.u(0.9)).blurred(cv.u(0.8)), BLACK, 0.7)
    cv.fill_with(head, radial((cx - 1.6, cy - 1.8), 7.5, [(0, (200, 204, 210)), (0.6, (112, 116, 122)),
                                                          (1, (54, 57, 62))]), grid=24)
    for a in (25.0, 115.0):
        p, q = polar(cx, cy, 3.4, a), polar(cx, cy, 3.4, a + 180.0)
        slot = cv.line(p[0], p[1], q[0], q[1], 1.1, round_caps=False)
        cv.fill(slot, (30, 32, 35))
    cv.fill(head.minus(cv.ellipse(cx, cy, 4.5)), BLACK, 0.3)


def render(ss=2):
    """The front at 3840 x 2160 as RGBA."""
    k = layout.PX_PER_UNIT
    cv = Canvas(int(layout.DESIGN_W) * k, int(layout.DESIGN_H) * k, 0.0, 0.0, k, k, ss, base=(18, 19, 21))
    draw(cv)
    rgb, _ = cv.result()
    rgba = rgb.convert("RGBA")
    rgba.putalpha(alpha(cv))
    return rgba
