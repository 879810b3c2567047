#!/usr/bin/python3
"""Writes a hot, bright stereo test mix (32-bit float WAV): kick, snare, hats and a bright chord,
band-limited below 20 kHz, with sample peaks above full scale. Deterministic for a given seed."""
import argparse

import numpy as np


def render(seconds, rate, seed):
    rng = np.random.default_rng(seed)
    n = int(seconds * rate)
    t = np.arange(n) / rate
    mix = np.zeros((2, n))

    # Bright chord: band-limited saws, slightly detuned between channels.
    for freq, amp in ((220.0, 0.16), (277.18, 0.12), (329.63, 0.12), (440.0, 0.1)):
        for h in range(1, int(19000 / freq) + 1):
            phases = rng.uniform(0, 2 * np.pi, 2)
            mix[0] += amp / h * np.sin(2 * np.pi * freq * h * t + phases[0])
            mix[1] += amp / h * np.sin(2 * np.pi * freq * 1.003 * h * t + phases[1])

    beat = int(rate * 60 / 128 / 2)  # eighth notes at 128 bpm
    for step, start in enumerate(range(0, n, beat)):
        if step % 4 == 0:  # kick: pitch-swept sine
            k = t[: min(int(0.25 * rate), n - start)]
            mix[:, start:start + len(k)] += 0.9 * np.exp(-k * 14) * np.sin(2 * np.pi * (50 + 90 * np.exp(-k * 30)) * k)
        if step % 4 == 2:  # snare: differenced noise and a tone
            k = t[: min(int(0.18 * rate), n - start)]
            noise = np.diff(rng.uniform(-1, 1, len(k) + 1)) * 0.6
            snare = 0.7 * np.exp(-k * 22) * noise + 0.3 * np.exp(-k * 30) * np.sin(2 * np.pi * 190 * k)
            mix[0, start:start + len(k)] += snare
            mix[1, start:start + len(k)] += 0.9 * snare
        k = t[: min(int(0.04 * rate), n - start)]  # hats: differenced noise sits high in the spectrum
        hats = 0.35 * np.exp(-k * 90) * np.diff(rng.uniform(-1, 1, len(k) + 1))
        mix[0, start:start + len(k)] += 0.8 * hats
        mix[1, start:start + len(k)] += hats

    # Band-limit to 20 kHz with a windowed-sinc low-pass, then drive to +1 dBFS sample peak.
    taps = 255
    m = np.arange(taps) - taps // 2
    kernel = 2 * 19500 / rate * np.sinc(2 * 19500 / rate * m) * np.blackman(taps)
    mix = np.array([np.convolve(c, kernel, mode='same') for c in mix])
    return (mix * (10 ** (1.0 / 20) / np.max(np.abs(mix)))).astype('<f4')


def write_float_wav(path, mix, rate):
    data = mix.T.tobytes()
    channels = mix.shape[0]
    with open(path, 'wb') as f:
        f.write(b'RIFF' + (36 + len(data)).to_bytes(4, 'little') + b'WAVE')
        f.write(b'fmt ' + (16).to_bytes(4, 'little') + (3).to_bytes(2, 'little') + channels.to_bytes(2, 'little')
                + rate.to_bytes(4, 'little') + (rate * 4 * channels).to_bytes(4, 'little')
                + (4 * channels).to_bytes(2, 'little') + (32).to_bytes(2, 'little'))
        f.write(b'data' + len(data).to_bytes(4, 'little') + data)


if __name__ == '__main__':
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('output')
    parser.add_argument('--seconds', type=float, default=10.0)
    parser.add_argument('--rate', type=int, default=48000)
    parser.add_argument('--seed', type=int, default=1)
    args = parser.parse_args()
    write_float_wav(args.output, render(args.seconds, args.rate, args.seed), args.rate)
