"""The five knobs: the fixed parts (dial, scale, cap) belong to the front; a strip frame adds what moves,
the pointer and the lit arc, over exactly the same fixed parts."""

import math

from . import layout
from .canvas import linear, polar
from .style import ACCENT, ACCENT_HOT, BLACK, DIAL, GROOVE, INK, INK_DIM, WHITE, engrave, recess

# Radii in design units; the knob turns about the centre of its mouse area.
KNOBS = {
    "gain": dict(cap=76.0, ring=88.0, ring_w=4.6, dial=104.0, ticks=(94.5, 99.0), silver=True, bipolar=True,
                 numbers=[(-135, "-24"), (-67.5, "-12"), (67.5, "+12"), (135, "+24")], number_r=113.0,
                 caption="GAIN", caption_dy=92.0, minor=8),
    "ceiling": dict(cap=23.5, ring=30.0, ring_w=2.6, dial=36.5, ticks=(33.2, 35.0), silver=False, bipolar=False,
                    numbers=[(-135, "-24"), (135, "0")], number_r=42.5, caption="CEILING", caption_dy=45.0,
                    minor=10),
    "release": dict(cap=23.5, ring=30.0, ring_w=2.6, dial=36.5, ticks=(33.2, 35.0), silver=False, bipolar=False,
                    numbers=[(-135, "1"), (135, "100")], number_r=42.5, caption="RELEASE", caption_dy=45.0,
                    minor=10),
    "attack": dict(cap=23.5, ring=30.0, ring_w=2.6, dial=36.5, ticks=(33.2, 35.0), silver=False, bipolar=False,
                   numbers=[(-135, "1"), (135, "100")], number_r=42.5, caption="ATTACK", caption_dy=45.0,
                   minor=10),
    "lookahead": dict(cap=23.5, ring=30.0, ring_w=2.6, dial=36.5, ticks=(33.2, 35.0), silver=False, bipolar=False,
                      numbers=[(-135, "2"), (135, "20")], number_r=42.5, caption="LOOKAHEAD", caption_dy=45.0,
                      minor=9),
}


def knob_angle(proportion):
    return layout.KNOB_START_DEG + layout.KNOB_SWEEP_DEG * proportion


def draw_static(cv, name):
    """Dial, track, scale, caption and cap, as the front shows them."""
    k = KNOBS[name]
    cx, cy = layout.centre(layout.SLIDERS[name])
    a0, a1 = layout.KNOB_START_DEG, layout.KNOB_START_DEG + layout.KNOB_SWEEP_DEG

    dial = cv.ellipse(cx, cy, k["dial"])
    cv.fill(dial, DIAL)
    recess(cv, dial, 0.6, 0.6, 0.09)

    groove = cv.arc(cx, cy, k["ring"], a0, a1, k["ring_w"] + 1.4)
    cv.fill(groove, GROOVE)
    cv.fill(cv.arc(cx, cy, k["ring"], a0, a1, k["ring_w"] * 0.55), (34, 44, 50))

    r_in, r_out = k["ticks"]
    for i in range(k["minor"] + 1):
        a = a0 + (a1 - a0) * i / k["minor"]
        major = i in (0, k["minor"]) or (k["bipolar"] and i * 2 == k["minor"])
        p, q = polar(cx, cy, r_in - (1.0 if major else 0.0), a), polar(cx, cy, r_out, a)
        cv.fill(cv.line(p[0], p[1], q[0], q[1], 0.9 if major else 0.6), INK if major else INK_DIM)

    size = 6.0 if k["silver"] else 4.6
    for a, label in k["numbers"]:
        x, y = polar(cx, cy, k["number_r"], a)
        engrave(cv, cv.text(x, y, label, size, condense=0.9), INK_DIM)
    cap_size = 7.5 if k["silver"] else 5.4
    engrave(cv, cv.text(cx, cy + k["caption_dy"], k["caption"], cap_size, tracking=cap_size * 0.22), INK)

    _cap(cv, cx, cy, k["cap"], k["silver"])


def _cap(cv, cx, cy, r, silver):
    # Shadow cast down and to the right by light from the top left.
    cv.fill(cv.ellipse(cx + r * 0.03, cy + r * 0.09, r * 1.02).blurred(cv.u(r * 0.10)), BLACK, 0.75)
    skirt = cv.ellipse(cx, cy, r)
    if silver:
        cv.fill_with(skirt, linear((cx, cy - r), (cx, cy + r), [(0, (176, 180, 186)), (1, (58, 61, 66))]))
    else:
        cv.fill_with(skirt, linear((cx, cy - r), (cx, cy + r), [(0, (88, 92, 99)), (1, (18, 19, 22))]))
    chamfer = cv.ellipse(cx, cy, r * 0.92)
    if silver:
        stops = [(0, (242, 244, 247)), (0.5, (150, 154, 160)), (1, (78, 81, 86))]
    else:
        stops = [(0, (132, 137, 145)), (0.5, (62, 65, 71)), (1, (30, 32, 36))]
    cv.fill_with(chamfer, linear((cx - r * 0.5, cy - r * 0.85), (cx + r * 0.5, cy + r * 0.85), stops))
    top = cv.ellipse(cx, cy, r * 0.84)
    base = (170, 174, 180) if silver else (50, 53, 58)
    lift = 58 if silver else 30
    drop = 38 if silver else 14

    def spun(x, y):
        # Machined metal: the light catches two opposite sectors along the light's diagonal.
        a = math.atan2(y - cy, x - cx)
        d = math.hypot(x - cx, y - cy) / (r * 0.84)
        lobe = math.cos(2.0 * (a + math.pi / 4)) ** 2
        shade = (lift * lobe ** 3 - drop * (1 - lobe) ** 2) * min(1.0, d * 3.0)
        grad = (1.0 - (y - cy) / r) * (8 if silver else 5)
        return tuple(v + shade + grad for v in base)

    cv.fill_with(top, spun, grid=160)
    # Lathe marks: faint concentric rings, lighter and darker by turns.
    step = 0.9 if silver else 0.8
    rr, i = r * 0.84 - step, 0
    while rr > r * 0.1:
        band = cv.ring(cx, cy, rr, rr - step * 0.5)
        cv.fill(band, WHITE if i % 2 else BLACK, (0.05 if silver else 0.03) * (0.6 + 0.4 * ((i * 7) % 5) / 4))
        rr -= step
        i += 1
    # A fine lip where the top meets the chamfer.
    cv.fill(top.minus(cv.ellipse(cx, cy, r * 0.84 - 0.45)), BLACK, 0.35)


def draw_moving(cv, name, proportion):
    """Lit arc and pointer for one position."""
    k = KNOBS[name]
    cx, cy = layout.centre(layout.SLIDERS[name])
    angle = knob_angle(proportion)
    start = 0.0 if k["bipolar"] else layout.KNOB_START_DEG
    lo, hi = min(start, angle), max(start, angle)
    if hi - lo > 0.05:
        lit = cv.arc(cx, cy, k["ring"], lo, hi, k["ring_w"])
        cv.fill(lit.blurred(cv.u(k["ring_w"] * 0.8)), ACCENT, 0.55)
        cv.fill(lit, ACCENT)
        cv.fill(cv.arc(cx, cy, k["ring"], lo, hi, k["ring_w"] * 0.4), ACCENT_HOT, 0.6)
    if k["bipolar"]:
        p = polar(cx, cy, k["ring"], 0.0)
        cv.fill(cv.ellipse(p[0], p[1], k["ring_w"] * 0.8).blurred(cv.u(1.5)), ACCENT, 0.6)
        cv.fill(cv.ellipse(p[0], p[1], k["ring_w"] * 0.8), ACCENT_HOT)

    r = k["cap"]
    if k["silver"]:
        p, q = polar(cx, cy, r * 0.42, angle), polar(cx, cy, r * 0.80, angle)
        cv.fill(cv.line(p[0], p[1], q[0], q[1], 5.2), (28, 30, 34))
        p, q = polar(cx, cy, r * 0.44, angle), polar(cx, cy, r * 0.78, angle)
        cv.fill(cv.line(p[0], p[1], q[0], q[1], 2.4), ACCENT)
    else:
        p, q = polar(cx, cy, r * 0.30, angle), polar(cx, cy, r * 0.78, angle)
        cv.fill(cv.line(p[0], p[1], q[0], q[1], 3.4), BLACK, 0.5)
        cv.fill(cv.line(p[0], p[1], q[0], q[1], 2.3), (236, 240, 244))


FRAME_SIZES = {"gain": (1015, 1036), "ceiling": (540, 429), "release": (540, 430), "attack": (492, 394),
               "lookahead": (465, 395)}
