#!/usr/bin/python3
"""Draws the twelve pictures of the plug-in window into the folder of this script.

    /usr/bin/python3 resources/generate_art.py [--jobs N] [--out DIR] [NAME ...]

NAME picks pictures by a word of their file name (e.g. Gain, Mode, Base); without names all twelve are
drawn. Needs Python 3 with PIL (Debian: python3-pil) and the DejaVu fonts (fonts-dejavu-core). The
output depends only on this code and those two packages; it is committed, so a build never runs this.
"""

import argparse
import multiprocessing
import os
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from artgen import front, palette, strips  # noqa: E402

# Palettes are chosen from every eighth frame (and the last) of a strip.
SAMPLE_STEP = 8
# Rows per independently decodable band of the background (strips have one band per frame).
BACKGROUND_BAND_ROWS = 54


def _render(job):
    control, index = job
    rgb, cover = strips.render(control, index)
    return rgb.tobytes(), cover.tobytes()


def _map(job):
    control, index, pal, transparent = job
    rgb, cover = strips.render(control, index)
    clear = cover.point(lambda v: 255 if v < strips.CLEAR_BELOW else 0) if transparent else None
    return palette.to_indexed(rgb, pal, clear).tobytes()


def _covered_pixels(rgb, cover):
    """The colours a knob frame draws over the front: the only ones its palette needs."""
    keep = [p for p, c in zip(rgb.getdata(), cover.getdata()) if c >= strips.CLEAR_BELOW]
    img = Image.new("RGB", (max(1, len(keep)), 1))
    img.putdata(keep or [(0, 0, 0)])
    return img


def make_strip(pool, out_dir, entry):
    file_name, control, first, count, colours, transparent, fixed = entry
    fw, fh = strips.frame_size(control)
    total = strips.frame_count(control)
    indices = sorted(set(list(range(0, total, SAMPLE_STEP)) + [total - 1])) if transparent else range(total)
    samples = []
    for i, (rgb, cover) in zip(indices, pool.map(_render, [(control, i) for i in indices])):
        rgb = Image.frombytes("RGB", (fw, fh), rgb)
        cover = Image.frombytes("L", (fw, fh), cover)
        samples.append(_covered_pixels(rgb, cover) if transparent else rgb)
    pal = palette.build_palette(samples, colours, fixed, transparent)

    jobs = [(control, first + i, pal, transparent) for i in range(count)]
    strip = Image.new("L", (fw, fh * count))
    for i, data in enumerate(pool.map(_map, jobs)):
        strip.paste(Image.frombytes("L", (fw, fh), data), (0, i * fh))
    palette.save_indexed(strip, pal, os.path.join(out_dir, file_name), transparent, fh)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("names", nargs="*")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()

    def wanted(file_name):
        return not args.names or any(n.lower() in file_name.lower() for n in args.names)

    with multiprocessing.Pool(args.jobs) as pool:
        for entry in strips.STRIPS:
            if wanted(entry[0]):
                t = time.time()
                make_strip(pool, args.out, entry)
                print("%-45s %6.1f s" % (entry[0], time.time() - t), flush=True)
    if wanted(strips.BACKGROUND):
        t = time.time()
        palette.save_rgba(front.render(), os.path.join(args.out, strips.BACKGROUND), BACKGROUND_BAND_ROWS)
        print("%-45s %6.1f s" % (strips.BACKGROUND, time.time() - t), flush=True)


if __name__ == "__main__":
    main()
