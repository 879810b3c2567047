#!/usr/bin/env bash
# The same file rendered in separate processes gives the same bits, Air on and off; other block sizes give
# the same output within float rounding.
set -euo pipefail
render=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

/usr/bin/python3 "$repo/tools/make-test-mix.py" --seconds 6 --rate 48000 "$work/mix.wav"

for air in 1 0; do
    for run in 1 2; do
        "$render" "$work/mix.wav" "$work/air$air-$run.wav" --set air=$air > /dev/null
    done
    if cmp -s "$work/air$air-1.wav" "$work/air$air-2.wav"; then
        echo "ok: two processes, air=$air: the same bits"
    else
        echo "FAIL: two processes, air=$air: the outputs differ"
        failures=$((failures + 1))
    fi
done

for block in 1 64 4096; do
    "$render" "$work/mix.wav" "$work/block$block.wav" --block $block > /dev/null
    /usr/bin/python3 - "$work/air1-1.wav" "$work/block$block.wav" "$block" <<'PY' || failures=$((failures + 1))
import sys
import numpy as np
def samples(path):
    data = open(path, 'rb').read()
    return np.frombuffer(data[data.find(b'data') + 8:], dtype='<f4')
a, b = samples(sys.argv[1]), samples(sys.argv[2])
worst = float(np.max(np.abs(a - b))) if len(a) == len(b) else float('inf')
ok = worst <= 1e-6
print(('ok' if ok else 'FAIL') + ': block %s against 512: largest difference %g' % (sys.argv[3], worst))
sys.exit(0 if ok else 1)
PY
done

echo "$failures failed"
[ "$failures" -eq 0 ]
