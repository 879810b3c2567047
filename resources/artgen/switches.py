"""The True Peak and Air slide switches. Their strips are opaque, so each frame repeats the flat plate
around the switch exactly as the front draws it; only the handle and the lamp differ between frames."""

from . import layout
from .canvas import linear
from .style import ACCENT, ACCENT_HOT, BLACK, GROOVE, INK, INK_DIM, PLATE, engrave, plate, recess

# Plates: frame rectangles grown by a margin that keeps the plates' shaded rims off the frames.
PLATES = {"truePeak": (200.8, 221.2, 96.3, 119.0), "air": (664.5, 220.8, 96.7, 118.7)}
CAPTIONS = {"truePeak": "TRUE PEAK", "air": "AIR"}
SIDE = {"truePeak": 1.0, "air": -1.0}  # where the ON / OFF marks go: towards the middle of the front

SLOT_W, SLOT_H = 11.0, 63.0
HANDLE_W, HANDLE_H = 27.0, 20.0
TRAVEL = 40.0
LAMP_DY = -45.0


def draw_static(cv, name):
    x, y, w, h = PLATES[name]
    plate(cv, x, y, w, h, PLATE)
    engrave(cv, cv.text(x + w / 2, y - 8.0, CAPTIONS[name], 5.6, tracking=1.3), INK)

    cx, cy = layout.centre(layout.TOGGLES[name])
    slot = cv.rect(cx - SLOT_W / 2, cy - SLOT_H / 2, SLOT_W, SLOT_H, SLOT_W / 2)
    cv.fill(slot, GROOVE)
    recess(cv, slot, 1.2, 0.7, 0.12)
    side = SIDE[name]
    for dy, label in ((-TRAVEL / 2, "ON"), (TRAVEL / 2, "OFF")):
        align = "left" if side > 0 else "right"
        engrave(cv, cv.text(cx + side * 22.0, cy + dy, label, 5.0, align=align, tracking=0.5), INK_DIM)
        tick = cv.rect(cx + side * 17.0 - 1.5, cy + dy - 0.4, 3.0, 0.8)
        cv.fill(tick, INK_DIM)

    lx, ly = cx, cy + LAMP_DY
    socket = cv.ellipse(lx, ly, 4.2)
    cv.fill(socket, GROOVE)
    recess(cv, socket, 0.5, 0.6, 0.15)
    cv.fill(cv.ellipse(lx, ly, 2.8), (24, 40, 46))


def draw_moving(cv, name, travel):
    """Handle at `travel` (0 = on, at the top; 1 = off, at the bottom) and the lamp's glow."""
    cx, cy = layout.centre(layout.TOGGLES[name])
    lit = 1.0 - _smoothstep(0.3, 0.7, travel)
    lx, ly = cx, cy + LAMP_DY
    if lit > 0.0:
        cv.fill(cv.ellipse(lx, ly, 5.5).blurred(cv.u(2.2)), ACCENT, 0.7 * lit)
        cv.fill(cv.ellipse(lx, ly, 2.8), ACCENT, lit)
        cv.fill(cv.ellipse(lx - 0.5, ly - 0.6, 1.2), ACCENT_HOT, lit)

    hy = cy - TRAVEL / 2 + TRAVEL * travel
    hx0, hy0 = cx - HANDLE_W / 2, hy - HANDLE_H / 2
    body = cv.rect(hx0, hy0, HANDLE_W, HANDLE_H, 3.0)
    cv.fill(body.shifted(cv.u(0.4), cv.u(2.6)).blurred(cv.u(1.8)), BLACK, 0.8)
    cv.fill_with(body, linear((cx, hy0), (cx, hy0 + HANDLE_H),
                              [(0, (196, 200, 206)), (0.45, (150, 154, 160)), (1, (84, 87, 93))]))
    face = cv.rect(hx0 + 1.3, hy0 + 1.1, HANDLE_W - 2.6, HANDLE_H - 3.0, 2.2)
    cv.fill_with(face, linear((hx0, hy0), (hx0 + HANDLE_W, hy0 + HANDLE_H),
                              [(0, (184, 188, 194)), (1, (128, 132, 138))]))
    for i in (-1, 0, 1):
        gy = hy - 0.6 + i * 4.2
        cv.fill(cv.rect(hx0 + 5.0, gy - 0.55, HANDLE_W - 10.0, 1.1, 0.5), (70, 73, 78))
        cv.fill(cv.rect(hx0 + 5.0, gy + 0.55, HANDLE_W - 10.0, 0.6, 0.3), (214, 218, 222), 0.7)


def _smoothstep(a, b, t):
    t = min(1.0, max(0.0, (t - a) / (b - a)))
    return t * t * (3 - 2 * t)


FRAME_SIZES = {"truePeak": (358, 448), "air": (359, 447)}
