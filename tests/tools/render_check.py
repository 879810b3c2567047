"""Checks a rendered WAV file: its frame count and where its loudest left sample is."""
import argparse
import struct
import sys

parser = argparse.ArgumentParser()
parser.add_argument('path')
parser.add_argument('--frames', type=int, default=48000)
parser.add_argument('--rate', type=int, default=48000)
parser.add_argument('--peak-at', type=int, default=1000)
parser.add_argument('--min-peak', type=float, default=0.3)
parser.add_argument('--max-peak', type=float, default=1.0)
parser.add_argument('--finite-under', type=float, help='every sample finite and at most this far from zero; no peak position')
args = parser.parse_args()

with open(args.path, 'rb') as f:
    data = f.read()
fmt = data.find(b'fmt ')
channels, rate = struct.unpack('<HI', data[fmt + 10:fmt + 16])
bits = struct.unpack('<H', data[fmt + 22:fmt + 24])[0]
body = data[data.find(b'data') + 8:]
if bits == 32:
    samples = struct.unpack('<%df' % (len(body) // 4), body)
else:
    samples = [int.from_bytes(body[i:i + 3], 'little', signed=True) / 8388608.0 for i in range(0, len(body), 3)]
left = samples[0::channels]
problems = []
if rate != args.rate:
    problems.append('rate %d, not %d' % (rate, args.rate))
if len(left) != args.frames:
    problems.append('%d frames, not %d' % (len(left), args.frames))
if args.finite_under is not None:
    bad = [i for i, v in enumerate(samples) if not abs(v) <= args.finite_under]
    if bad:
        problems.append('%d samples not finite or over %g, the first %r at frame %d' % (len(bad), args.finite_under, samples[bad[0]], bad[0] // channels))
elif left:
    peak = max(range(len(left)), key=lambda i: abs(left[i]))
    if peak != args.peak_at or not args.min_peak <= abs(left[peak]) <= args.max_peak:
        problems.append('peak %.3f at %d, not %g to %g at %d' % (abs(left[peak]), peak, args.min_peak, args.max_peak, args.peak_at))
print('; '.join(problems) if problems else '%d frames, %s' % (len(left), 'all finite' if args.finite_under is not None else 'peak at %d' % args.peak_at))
sys.exit(1 if problems else 0)
