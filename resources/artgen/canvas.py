"""A supersampled drawing surface addressed in design units.

Shapes become greyscale coverage masks (a PIL "L" image plus its place on the canvas); paint operations
blend a colour or a gradient through a mask into an opaque RGB picture. Everything is plain PIL, so the
result depends only on the drawing code, not on the machine.
"""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_FILES = {
    "sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "bold": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
}
_font_cache = {}


def font(name, px):
    key = (name, px)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_FILES[name], px)
    return _font_cache[key]


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def scaled(c, f):
    return tuple(max(0, min(255, int(round(v * f)))) for v in c[:3])


class Mask:
    """Coverage 0..255 of a shape, `img` placed with its top left corner at canvas pixel (x, y)."""

    def __init__(self, img, x, y):
        self.img, self.x, self.y = img, x, y

    @property
    def box(self):
        return (self.x, self.y, self.x + self.img.width, self.y + self.img.height)

    def _on(self, box):
        """This mask's pixels over another box (zero outside the mask)."""
        out = Image.new("L", (box[2] - box[0], box[3] - box[1]), 0)
        out.paste(self.img, (self.x - box[0], self.y - box[1]))
        return out

    def times(self, other):
        box = _intersect(self.box, other.box)
        if box[2] <= box[0] or box[3] <= box[1]:
            return Mask(Image.new("L", (1, 1), 0), self.x, self.y)
        return Mask(ImageChops.multiply(self._on(box), other._on(box)), box[0], box[1])

    def minus(self, other):
        return Mask(ImageChops.multiply(self.img, ImageChops.invert(other._on(self.box))), self.x, self.y)

    def plus(self, other):
        box = _union(self.box, other.box)
        return Mask(ImageChops.lighter(self._on(box), other._on(box)), box[0], box[1])

    def scaled(self, alpha):
        return Mask(self.img.point(lambda v: int(round(v * alpha))), self.x, self.y)

    def blurred(self, radius_px):
        pad = int(math.ceil(radius_px * 3)) + 1
        box = (self.x - pad, self.y - pad, self.x + self.img.width + pad, self.y + self.img.height + pad)
        return Mask(self._on(box).filter(ImageFilter.GaussianBlur(radius_px)), box[0], box[1])

    def shifted(self, dx_px, dy_px):
        return Mask(self.img, self.x + int(round(dx_px)), self.y + int(round(dy_px)))


def _intersect(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


def _union(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


class Canvas:
    """An opaque picture of `width` x `height` final pixels showing the design rectangle that starts at
    (x0, y0) with `sx` x `sy` final pixels per design unit, drawn at `ss` times that resolution.

    With `track` set, everything painted is also added to `cover`, so that a strip frame knows which of
    its pixels differ from the front it is drawn over."""

    def __init__(self, width, height, x0, y0, sx, sy, ss, base=(0, 0, 0)):
        self.width, self.height, self.ss = width, height, ss
        self.x0, self.y0 = x0, y0
        self.kx, self.ky = sx * ss, sy * ss
        self.rgb = Image.new("RGB", (width * ss, height * ss), base)
        self.cover = Image.new("L", self.rgb.size, 0)
        self.track = False

    # --- coordinates -------------------------------------------------------------------------------
    def px(self, x, y):
        return ((x - self.x0) * self.kx, (y - self.y0) * self.ky)

    def u(self, d):
        """A design length in canvas pixels."""
        return d * (self.kx + self.ky) * 0.5

    # --- masks ---------------------------------------------------------------------------------------
    def shape(self, bbox, draw, pad=0.0):
        """A mask for a shape lying within the design box `bbox` (x0, y0, x1, y1); `draw` gets an
        ImageDraw and a function mapping design points to the mask's pixels."""
        ax, ay = self.px(bbox[0] - pad, bbox[1] - pad)
        bx, by = self.px(bbox[2] + pad, bbox[3] + pad)
        x0, y0 = max(0, int(math.floor(ax)) - 1), max(0, int(math.floor(ay)) - 1)
        x1 = min(self.rgb.width, int(math.ceil(bx)) + 1)
        y1 = min(self.rgb.height, int(math.ceil(by)) + 1)
        if x1 <= x0 or y1 <= y0:
            return Mask(Image.new("L", (1, 1), 0), 0, 0)
        img = Image.new("L", (x1 - x0, y1 - y0), 0)

        def local(x, y):
            p = self.px(x, y)
            return (p[0] - x0, p[1] - y0)

        draw(ImageDraw.Draw(img), local)
        return Mask(img, x0, y0)

    def rect(self, x, y, w, h, r=0.0):
        def draw(d, m):
            a, b = m(x, y), m(x + w, y + h)
            if r > 0:
                d.rounded_rectangle([a, (b[0] - 1, b[1] - 1)], radius=self.u(r), fill=255)
            else:
                d.rectangle([a, (b[0] - 1, b[1] - 1)], fill=255)

        return self.shape((x, y, x + w, y + h), draw)

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry

        def draw(d, m):
            d.ellipse([m(cx - rx, cy - ry), m(cx + rx, cy + ry)], fill=255)

        return self.shape((cx - rx, cy - ry, cx + rx, cy + ry), draw)

    def ring(self, cx, cy, r_out, r_in):
        return self.ellipse(cx, cy, r_out).minus(self.ellipse(cx, cy, r_in))

    def polygon(self, pts):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def draw(d, m):
            d.polygon([m(*p) for p in pts], fill=255)

        return self.shape((min(xs), min(ys), max(xs), max(ys)), draw)

    def line(self, x0, y0, x1, y1, width, round_caps=True):
        """A straight stroke, optionally with round ends."""
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy) or 1.0
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        m = self.polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)])
        if round_caps:
            m = m.plus(self.ellipse(x0, y0, width / 2)).plus(self.ellipse(x1, y1, width / 2))
        return m

    def arc(self, cx, cy, r, a0, a1, width, round_caps=True):
        """An arc stroke between angles a0 < a1, in degrees clockwise from 12 o'clock."""
        steps = max(2, int(abs(a1 - a0) / 1.5) + 1)
        outer, inner = [], []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            s, c = math.sin(a), -math.cos(a)
            outer.append((cx + s * (r + width / 2), cy + c * (r + width / 2)))
            inner.append((cx + s * (r - width / 2), cy + c * (r - width / 2)))
        m = self.polygon(outer + inner[::-1])
        if round_caps:
            for a in (a0, a1):
                p = polar(cx, cy, r, a)
                m = m.plus(self.ellipse(p[0], p[1], width / 2))
        return m

    def text(self, x, y, s, size, face="bold", align="centre", tracking=0.0, condense=1.0):
        """Text whose capitals are `size` design units tall, vertically centred on y; x is its left
        end, centre or right end. `tracking` adds design units between letters."""
        f = font(face, max(4, int(round(size / 0.729 * self.ky))))
        track = tracking * self.kx / condense
        adv = [f.getlength(ch) for ch in s]
        total = sum(adv) + track * (len(s) - 1)
        asc, desc = f.getmetrics()
        pad = int(self.u(1)) + 2
        tmp = Image.new("L", (int(math.ceil(total)) + 2 * pad, asc + desc + 2 * pad), 0)
        d = ImageDraw.Draw(tmp)
        cx = float(pad)
        for ch, a in zip(s, adv):
            d.text((cx, pad + asc), ch, font=f, fill=255, anchor="ls")
            cx += a + track
        if condense != 1.0:
            tmp = tmp.resize((max(1, int(round(tmp.width * condense))), tmp.height), Image.LANCZOS)
        width_px = total * condense
        cap_px = f.getbbox("H", anchor="ls")[1] * -1.0
        pxx, pxy = self.px(x, y)
        left = {"left": pxx, "centre": pxx - width_px / 2, "right": pxx - width_px}[align]
        top = pxy + cap_px / 2 - (pad + asc)
        return Mask(tmp, int(round(left - pad * condense)), int(round(top)))

    def field(self, bbox, fn, grid=64):
        """A soft mask from a smooth function fn(x, y) -> 0..1 over the design box `bbox`."""
        ax, ay = self.px(bbox[0], bbox[1])
        bx, by = self.px(bbox[2], bbox[3])
        x0, y0 = max(0, int(ax)), max(0, int(ay))
        x1, y1 = min(self.rgb.width, int(math.ceil(bx))), min(self.rgb.height, int(math.ceil(by)))
        small = Image.new("L", (grid, grid))
        small.putdata([int(round(255 * max(0.0, min(1.0, fn(bbox[0] + (bbox[2] - bbox[0]) * i / (grid - 1),
                                                            bbox[1] + (bbox[3] - bbox[1]) * j / (grid - 1))))))
                       for j in range(grid) for i in range(grid)])
        img = small.resize((x1 - x0, y1 - y0), Image.BILINEAR, box=(0.5, 0.5, grid - 0.5, grid - 0.5))
        return Mask(img, x0, y0)

    # --- paint ---------------------------------------------------------------------------------------
    def fill(self, mask, colour, alpha=1.0):
        m = mask if alpha >= 1.0 else mask.scaled(alpha)
        self._paste(Image.new("RGB", m.img.size, colour[:3]), m)

    def fill_with(self, mask, fn, grid=96):
        """Paint a smooth colour field fn(x, y) -> (r, g, b), evaluated on a grid and interpolated."""
        x0, y0, x1, y1 = mask.box
        gw = max(2, min(grid, (x1 - x0) // 4 + 2))
        gh = max(2, min(grid, (y1 - y0) // 4 + 2))
        small = Image.new("RGB", (gw, gh))
        data = []
        for j in range(gh):
            py = y0 + (y1 - y0) * j / (gh - 1)
            dy = py / self.ky + self.y0
            for i in range(gw):
                pxx = x0 + (x1 - x0) * i / (gw - 1)
                data.append(tuple(int(round(max(0, min(255, v)))) for v in fn(pxx / self.kx + self.x0, dy)))
        small.putdata(data)
        big = _stretch(small, (x1 - x0, y1 - y0))
        self._paste(big, mask)

    def _paste(self, img, mask):
        x0, y0, x1, y1 = _intersect(mask.box, (0, 0, self.rgb.width, self.rgb.height))
        if x1 <= x0 or y1 <= y0:
            return
        crop = (x0 - mask.x, y0 - mask.y, x1 - mask.x, y1 - mask.y)
        m = mask.img.crop(crop)
        self.rgb.paste(img.crop(crop), (x0, y0), m)
        if self.track:
            self.cover.paste(255, (x0, y0, x1, y1), m)

    def result(self):
        """The final pixels: colours and coverage, box-filtered down from the supersampled canvas."""
        return self.rgb.reduce(self.ss), self.cover.reduce(self.ss)


def _stretch(small, size):
    """Resize a grid sampled at its corners so that grid corners land on the picture's corners."""
    gw, gh = small.size
    w, h = size
    if w <= 0 or h <= 0:
        return Image.new("RGB", (max(1, w), max(1, h)))
    return small.resize((w, h), Image.BILINEAR, box=(0.5, 0.5, gw - 0.5, gh - 0.5))


def polar(cx, cy, r, deg):
    """The point at radius r and angle deg, clockwise from 12 o'clock."""
    a = math.radians(deg)
    return (cx + r * math.sin(a), cy - r * math.cos(a))


def ramp(stops, t):
    """Colour at t of a list of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 1.0)
    return stops[-1][1]


def linear(p0, p1, stops):
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    n2 = dx * dx + dy * dy or 1.0
    return lambda x, y: ramp(stops, ((x - p0[0]) * dx + (y - p0[1]) * dy) / n2)


def radial(c, r, stops):
    return lambda x, y: ramp(stops, math.hypot(x - c[0], y - c[1]) / r)
