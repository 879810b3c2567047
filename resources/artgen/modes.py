"""The mode selector: a readout for the mode's name, five buttons and their names. The strip is opaque,
so every frame repeats the plate; frame i lights button i and its name."""

from . import layout
from .canvas import linear
from .style import ACCENT, ACCENT_HOT, GROOVE, INK, INK_DIM, PLATE, engrave, lcd, plate

PLATE_RECT = (413.2, 450.2, 133.7, 61.0)
READOUT = (423.5, 452.2, 113.0, 12.8)
ROWS = (490.2, 499.6)  # names alternate between two rows so that each can be wide enough to read


def _button_centre(i):
    return layout.centre(layout.MODE_BUTTONS[i])


def draw_static(cv):
    x, y, w, h = PLATE_RECT
    plate(cv, x, y, w, h, PLATE)
    engrave(cv, cv.text(x - 4.0, READOUT[1] + READOUT[3] / 2, "MODE", 5.6, align="right", tracking=1.2), INK)
    lcd(cv, *READOUT, r=2.0)
    for i in range(5):
        bx, by = _button_centre(i)
        cv.fill(cv.ellipse(bx, by, 6.3), GROOVE)
        cap = cv.ellipse(bx, by, 5.0)
        cv.fill_with(cap, linear((bx, by - 5), (bx, by + 5), [(0, (84, 88, 95)), (1, (34, 36, 40))]))
        cv.fill(cv.ellipse(bx, by, 2.5), (26, 40, 46))


def draw_moving(cv, selected):
    for i, name in enumerate(layout.MODE_NAMES):
        bx, by = _button_centre(i)
        row = ROWS[i % 2]
        on = i == selected
        if on:
            cv.fill(cv.ellipse(bx, by, 4.0).blurred(cv.u(1.6)), ACCENT, 0.8)
            cv.fill(cv.ellipse(bx, by, 2.5), ACCENT)
            cv.fill(cv.ellipse(bx - 0.4, by - 0.5, 1.1), ACCENT_HOT)
        label = cv.text(bx, row, name.upper(), 4.6, tracking=0.35, condense=0.86)
        engrave(cv, label, ACCENT if on else INK_DIM)


FRAME_SIZE = (506, 216)
