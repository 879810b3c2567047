#!/usr/bin/env bash
# The ceiling as a user meets it: the demo mix through zarvel-render at the fastest settings, read by
# ffmpeg's EBU R128 meter (tools/true-peak.sh). True Peak on: at most 0.1 dB over the -0.1 dBTP ceiling.
set -euo pipefail
render=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

for rate in 44100 48000; do
    /usr/bin/python3 "$repo/tools/make-test-mix.py" --seconds 20 --rate "$rate" "$work/mix.wav"
    while read -r settings; do
        # shellcheck disable=SC2086
        "$render" "$work/mix.wav" "$work/out.wav" $settings > /dev/null
        reading=$(bash "$repo/tools/true-peak.sh" "$work/out.wav")
        peak=$(sed -E 's/^true peak (-?[0-9.]+) dBTP.*/\1/' <<<"$reading")
        if awk -v p="$peak" 'BEGIN { exit !(p <= 0.0) }'; then
            echo "ok: $rate Hz, ${settings:-defaults}: $reading"
        else
            echo "FAIL: $rate Hz, ${settings:-defaults}: $reading"
            failures=$((failures + 1))
        fi
    done <<'SETTINGS'

--set gain=6 --set mode=3 --set attack=1 --set release=1 --set lookahead=2
--set gain=6 --set attack=1 --set release=1
--set gain=6 --set attack=1 --set release=1 --set lookahead=2
--set gain=6 --set mode=2 --set attack=1 --set release=1 --set lookahead=20
--set gain=24 --set mode=4 --set attack=1 --set release=100 --set lookahead=2
--set gain=24 --set mode=3 --set attack=100 --set release=1 --set lookahead=20
SETTINGS
done

echo "$failures failed"
[ "$failures" -eq 0 ]
