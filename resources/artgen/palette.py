"""Indexed-colour strips: one palette per strip, no dithering (flat runs compress far better)."""

from PIL import Image

from . import pngwrite

# A colour none of the art comes near, for the transparent slot, so that no opaque pixel maps to it.
_UNUSED = (255, 0, 255)


def build_palette(samples, count, fixed=(), transparent=False):
    """`count` palette colours for the RGB sample pictures: the transparent slot first when asked for,
    then the exact `fixed` colours, then a median-cut choice for the rest."""
    head = [_UNUSED] if transparent else []
    head += [tuple(c) for c in fixed]
    free = count - len(head)
    width = max(s.width for s in samples)
    mosaic = Image.new("RGB", (width, sum(s.height for s in samples)), samples[0].getpixel((0, 0)))
    y = 0
    for s in samples:
        mosaic.paste(s, (0, y))
        y += s.height
    q = mosaic.quantize(colors=free, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    chosen = q.getpalette()[: 3 * free]
    adaptive = [tuple(chosen[i: i + 3]) for i in range(0, len(chosen), 3)]
    while len(adaptive) < free:  # fewer distinct colours than asked for: repeat the last
        adaptive.append(adaptive[-1] if adaptive else head[-1])
    return head + adaptive


def to_indexed(rgb, palette, transparent_mask=None):
    """Map a picture to the nearest palette colours; pixels of `transparent_mask` (L, 255 = clear)
    become index 0."""
    n = len(palette)
    pal_img = Image.new("P", (1, 1))
    # The table is padded with copies of the last colour; indices past the end fold back onto it.
    flat = [v for c in palette for v in c] + list(palette[-1]) * (256 - n)
    pal_img.putpalette(flat)
    q = rgb.quantize(palette=pal_img, dither=Image.Dither.NONE)
    idx = Image.frombytes("L", q.size, q.tobytes())
    idx = idx.point([i if i < n else n - 1 for i in range(256)])
    if transparent_mask is not None:
        idx.paste(0, (0, 0), transparent_mask)
    out = Image.frombytes("P", idx.size, idx.tobytes())
    out.putpalette([v for c in palette for v in c])
    return out


def save_indexed(img, palette, path, transparent, frame_rows):
    """8-bit palette PNG, one band per frame; a transparent strip gets a one-entry tRNS that clears index 0."""
    pngwrite.write_indexed(path, img, palette, frame_rows, transparent)


def save_rgba(img, path, band_rows):
    pngwrite.write_rgba(path, img, band_rows)
