#!/usr/bin/python3
"""Finds the plug-in's window in a screenshot and compares it with the window painted in-process.

    window_check.py SCREENSHOT.png REFERENCE.png [--at X,Y]

Prints where the reference lies in the screenshot and how much of it matches; exits 1 when less than
98 % of its pixels match (each channel within 12 levels). Without --at the place is found by
correlating the two pictures. Needs Debian's python3 with numpy and PIL.
"""
import sys

import numpy as np
from PIL import Image

MATCHING = 0.98
TOLERANCE = 12


def grey(img, step):
    return np.asarray(img.convert("L"), dtype=np.float64)[::step, ::step]


def best_offset(shot, ref):
    """Coarse place by FFT cross-correlation at a quarter of the size, then the exact pixel nearby."""
    step = 4
    s, r = grey(shot, step), grey(ref, step)
    if r.shape[0] > s.shape[0] or r.shape[1] > s.shape[1]:
        return None
    s = s - s.mean()
    r = r - r.mean()
    h, w = s.shape[0] + r.shape[0], s.shape[1] + r.shape[1]
    corr = np.fft.irfft2(np.fft.rfft2(s, (h, w)) * np.conj(np.fft.rfft2(r, (h, w))), (h, w))
    corr = corr[: s.shape[0] - r.shape[0] + 1, : s.shape[1] - r.shape[1] + 1]
    y, x = np.unravel_index(np.argmax(corr), corr.shape)
    full_s, full_r = np.asarray(shot.convert("RGB"), dtype=np.int16), np.asarray(ref.convert("RGB"), dtype=np.int16)
    best = None
    for dy in range(-step, step + 1):
        for dx in range(-step, step + 1):
            oy, ox = y * step + dy, x * step + dx
            if oy < 0 or ox < 0 or oy + full_r.shape[0] > full_s.shape[0] or ox + full_r.shape[1] > full_s.shape[1]:
                continue
            diff = np.abs(full_s[oy:oy + full_r.shape[0], ox:ox + full_r.shape[1]] - full_r).max(axis=2)
            score = float((diff <= TOLERANCE).mean())
            if best is None or score > best[0]:
                best = (score, ox, oy)
    return best


def main():
    shot, ref = Image.open(sys.argv[1]), Image.open(sys.argv[2])
    if "--at" in sys.argv:
        ox, oy = (int(v) for v in sys.argv[sys.argv.index("--at") + 1].split(","))
        s = np.asarray(shot.convert("RGB"), dtype=np.int16)[oy:oy + ref.height, ox:ox + ref.width]
        r = np.asarray(ref.convert("RGB"), dtype=np.int16)
        found = (float((np.abs(s - r).max(axis=2) <= TOLERANCE).mean()), ox, oy) if s.shape == r.shape else None
    else:
        found = best_offset(shot, ref)
    if found is None:
        print("the reference (%d x %d) does not fit into the screenshot (%d x %d)" % (ref.width, ref.height, shot.width, shot.height))
        return 1
    score, x, y = found
    print("the window's picture (%d x %d) lies at %d, %d of the screenshot; %.2f %% of its pixels match" % (ref.width, ref.height, x, y, 100 * score))
    return 0 if score >= MATCHING else 1


if __name__ == "__main__":
    sys.exit(main())
