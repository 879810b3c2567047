#!/usr/bin/env bash
# The offline renderer as a user runs it: errors, never touching its input, latency compensated.
set -euo pipefail
render=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect_failure() {
    local what=$1 pattern=$2
    shift 2
    local output status=0
    output=$("$render" "$@" 2>&1) || status=$?
    if [ "$status" -ne 1 ] || ! grep -q -- "$pattern" <<<"$output" || [ "$(wc -l <<<"$output")" -ne 1 ]; then
        echo "FAIL: $what: status $status, output: $output"
        failures=$((failures + 1))
    else
        echo "ok: $what -> $output"
    fi
}

# A stereo impulse file: one sample of 0.5 at 1000 samples in, the rest silence.
/usr/bin/python3 - "$work/impulse.wav" <<'PY'
import struct, sys
n, rate = 48000, 48000
frames = bytearray()
for i in range(n):
    v = 0.5 if i == 1000 else 0.0
    frames += struct.pack('<ff', v, v)
with open(sys.argv[1], 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 36 + len(frames)) + b'WAVE')
    f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 3, 2, rate, rate * 8, 8, 32))
    f.write(b'data' + struct.pack('<I', len(frames)) + frames)
PY
echo "not audio" > "$work/text.wav"
cp "$work/impulse.wav" "$work/impulse-copy.wav"

expect_failure "missing input" "no such input file" "$work/missing.wav" "$work/out.wav"
expect_failure "unreadable input" "cannot read as audio" "$work/text.wav" "$work/out.wav"
expect_failure "unknown parameter" "unknown parameter 'loudness'" "$work/impulse.wav" "$work/out.wav" --set loudness=3
expect_failure "value not a number" "not a number" "$work/impulse.wav" "$work/out.wav" --set ceiling=loud
expect_failure "NaN value" "not a number" "$work/impulse.wav" "$work/out.wav" --set gain=nan
expect_failure "output is the input" "would overwrite the input" "$work/impulse.wav" "$work/impulse.wav"
expect_failure "bad block size" "--block" "$work/impulse.wav" "$work/out.wav" --block 0
expect_failure "missing state file" "cannot read the state file" "$work/impulse.wav" "$work/out.wav" --state "$work/none.bin"
cmp -s "$work/impulse.wav" "$work/impulse-copy.wav" || { echo "FAIL: the input changed"; failures=$((failures + 1)); }
[ ! -e "$work/out.wav" ] || { echo "FAIL: a failed render left an output"; failures=$((failures + 1)); }

# Latency compensated: the impulse stays at sample 1000, for every block size and with True Peak off.
for args in "" "--block 1" "--block 4096" "--set truePeak=0 --set air=0" "--format 24 --set air=0"; do
    # shellcheck disable=SC2086
    "$render" "$work/impulse.wav" "$work/out.wav" $args > "$work/log.txt"
    /usr/bin/python3 - "$work/out.wav" "$args" <<'PY' || failures=$((failures + 1))
import sys, wave, struct
path, args = sys.argv[1], sys.argv[2]
with open(path, 'rb') as f:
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
peak = max(range(len(left)), key=lambda i: abs(left[i]))
ok = len(left) == 48000 and peak == 1000 and abs(left[1000]) > 0.3
print(('ok' if ok else 'FAIL') + ': impulse at %d of %d frames (%s)' % (peak, len(left), args or 'defaults'))
sys.exit(0 if ok else 1)
PY
done
grep -q "^latency: " "$work/log.txt" || { echo "FAIL: no latency line"; failures=$((failures + 1)); }

echo "$failures failed"
[ "$failures" -eq 0 ]
