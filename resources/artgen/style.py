"""Colours and finishing touches shared by the front and the strips."""

from .canvas import linear, mix

FACE_TOP = (47, 50, 56)
FACE_BOTTOM = (29, 31, 35)
EDGE_LIGHT = (112, 117, 125)
HEADER = (24, 26, 29)
BAY = (15, 16, 18)
PLATE = (26, 28, 32)  # flat: the switch and mode strips are drawn over it and must meet it seamlessly
DIAL = (22, 24, 27)  # flat under the knobs' light rings, for the same reason
GROOVE = (11, 12, 14)
INK = (196, 201, 208)  # engraved, paint-filled lettering
INK_DIM = (128, 134, 142)
ACCENT = (18, 196, 228)
ACCENT_HOT = (170, 240, 252)
LCD = (186, 206, 211)
LCD_DARK = (112, 130, 136)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def engrave(cv, mask, colour=INK):
    """Lettering cut into the metal and filled: a dark lip above, a faint catch-light below."""
    cv.fill(mask.shifted(0, -cv.u(0.3)), BLACK, 0.6)
    cv.fill(mask.shifted(0, cv.u(0.25)), WHITE, 0.07)
    cv.fill(mask, colour)


def recess(cv, mask, depth=0.5, shadow=0.55, light=0.10):
    """Make an area look sunk into the face: shadow along its top edge, light along its bottom."""
    d = cv.u(depth)
    cv.fill(mask.minus(mask.shifted(0, d)), BLACK, shadow)
    cv.fill(mask.minus(mask.shifted(0, -d)), WHITE, light)


def raise_(cv, mask, depth=0.5, light=0.16, shadow=0.45):
    """Make an area look raised: light along its top edge, shadow along its bottom."""
    d = cv.u(depth)
    cv.fill(mask.minus(mask.shifted(0, d)), WHITE, light)
    cv.fill(mask.minus(mask.shifted(0, -d)), BLACK, shadow)


def plate(cv, x, y, w, h, colour, r=5.0, rim=1.4):
    """A flat plate sunk into the face; its rim is shaded from dark at the top to light at the bottom,
    and everything inside the rim is exactly `colour`."""
    outer = cv.rect(x, y, w, h, r)
    cv.fill(outer, colour)
    edge = outer.minus(cv.rect(x + rim, y + rim, w - 2 * rim, h - 2 * rim, max(0.0, r - rim)))
    cv.fill_with(edge, linear((0, y), (0, y + h), [(0, mix(colour, BLACK, 0.55)), (0.5, mix(colour, BLACK, 0.2)),
                                                   (1, mix(colour, WHITE, 0.09))]), grid=24)


def lcd(cv, x, y, w, h, r=2.5):
    """A backlit readout window for black text, set into a thin dark bezel."""
    outer = cv.rect(x - 1.0, y - 1.0, w + 2.0, h + 2.0, r + 1.0)
    cv.fill(outer, GROOVE)
    recess(cv, outer, 0.5, 0.3, 0.12)
    glass = cv.rect(x, y, w, h, r)
    cv.fill(glass, LCD)
    # Inner shade at the top edge, as if the glass sat below the bezel.
    cv.fill(glass.minus(glass.shifted(0, cv.u(1.2))), LCD_DARK, 0.55)
    cv.fill(glass.minus(glass.shifted(0, cv.u(0.5))), LCD_DARK, 0.6)
