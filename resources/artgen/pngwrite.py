"""PNG files whose row bands decode on their own, so that the window can decode one picture on many
threads and the rows it needs first.

The zlib stream is flushed in full (Z_FULL_FLUSH: byte-aligned, no reference back) after every band, and
the first row of a band is filtered without the row above it. A private ancillary chunk "ziDx" lists
where each band starts: big-endian 32-bit words: format 1, rows per band, band count, then for each band
its offset in the zlib stream (the IDAT payloads joined). Readers that do not know the chunk skip it and
see an ordinary PNG.
"""

import struct
import zlib

import numpy as np

IDAT_BYTES = 1 << 18


def _chunk(kind, body):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def _filtered_rows(pixels, band_rows):
    """Rows of an RGBA picture (h x w x 4 uint8), each with its filter byte, chosen as libpng does (least
    sum of absolute signed bytes); a band's first row is filtered only within itself."""
    h, w, bpp = pixels.shape
    flat = pixels.reshape(h, w * bpp).astype(np.int16)
    left = np.zeros_like(flat)
    left[:, bpp:] = flat[:, :-bpp]
    up = np.zeros_like(flat)
    up[1:] = flat[:-1]
    upleft = np.zeros_like(flat)
    upleft[1:, bpp:] = flat[:-1, :-bpp]
    first = (np.arange(h) % band_rows) == 0
    up[first] = 0
    upleft[first] = 0

    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    candidates = [flat, flat - left, flat - up, flat - ((left + up) >> 1), flat - paeth]
    candidates = [(c & 0xFF).astype(np.uint8) for c in candidates]
    costs = np.stack([np.abs(c.astype(np.int8).astype(np.int32)).sum(axis=1) for c in candidates])
    costs[2:, first] = np.iinfo(np.int64).max  # up, average and Paeth read the row above
    choice = costs.argmin(axis=0)
    rows = []
    for y in range(h):
        rows.append(bytes([choice[y]]) + candidates[choice[y]][y].tobytes())
    return rows


def write(path, width, height, colour_type, rows, band_rows, palette=None, transparency=None):
    """`rows`: each row's bytes with its filter byte in front. Colour type 3 (palette) or 6 (RGBA)."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    stream = bytearray()
    offsets = []
    for start in range(0, height, band_rows):
        # Everything before a band has been flushed out, so the band's blocks begin where the stream
        # stands now; the first band begins after the two header bytes.
        offsets.append(len(stream) if stream else 2)
        stream += compressor.compress(b"".join(rows[start:start + band_rows]))
        stream += compressor.flush(zlib.Z_FULL_FLUSH)
    stream += compressor.flush(zlib.Z_FINISH)

    index = struct.pack(">III", 1, band_rows, len(offsets)) + b"".join(struct.pack(">I", o) for o in offsets)
    out = [b"\x89PNG\r\n\x1a\n", _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))]
    if palette is not None:
        out.append(_chunk(b"PLTE", bytes(v for c in palette for v in c)))
    if transparency is not None:
        out.append(_chunk(b"tRNS", bytes(transparency)))
    out.append(_chunk(b"ziDx", index))
    for i in range(0, len(stream), IDAT_BYTES):
        out.append(_chunk(b"IDAT", bytes(stream[i:i + IDAT_BYTES])))
    out.append(_chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(b"".join(out))


def write_indexed(path, img, palette, band_rows, transparent):
    """An 8-bit picture of palette indices (PIL mode "P" or "L") with its palette; rows unfiltered, which
    suits flat palette art best. A transparent strip gets a one-entry tRNS that clears index 0."""
    w, h = img.size
    data = img.tobytes()
    rows = [b"\x00" + data[y * w:(y + 1) * w] for y in range(h)]
    write(path, w, h, 3, rows, band_rows, palette, [0] if transparent else None)


def write_rgba(path, img, band_rows):
    w, h = img.size
    pixels = np.asarray(img.convert("RGBA"), dtype=np.uint8)
    write(path, w, h, 6, _filtered_rows(pixels, band_rows), band_rows)
