"""Writes the renderer test's input files into the directory given as the only argument."""
import os
import struct
import sys

RATE = 48000


def impulse_frames(n, at=1000, value=0.5):
    """Stereo 32-bit float frames: silence with one sample of `value` in both channels at frame `at`."""
    frames = bytearray(n * 8)
    if at < n:
        struct.pack_into('<ff', frames, at * 8, value, value)
    return bytes(frames)


def wav(path, body, rate=RATE, channels=2, bits=32, fmt=3, data_size=None, riff_size=None):
    data_size = len(body) if data_size is None else data_size
    riff_size = 36 + data_size if riff_size is None else riff_size
    block = channels * bits // 8
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', riff_size & 0xFFFFFFFF) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, fmt, channels, rate, (rate * block) & 0xFFFFFFFF, block, bits))
        f.write(b'data' + struct.pack('<I', data_size & 0xFFFFFFFF) + body)


def main(out):
    def at(name):
        return os.path.join(out, name)

    wav(at('impulse.wav'), impulse_frames(RATE))
    with open(at('text.wav'), 'w') as f:
        f.write('not audio\n')


main(sys.argv[1])
