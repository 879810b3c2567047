#!/usr/bin/env bash
# Prints a file's true peak (dBTP) and sample peak (dBFS) as ffmpeg's EBU R128 meter measures them,
# from its three-decimal per-frame metadata rather than its rounded summary.
set -euo pipefail
file=$1
meta=$(mktemp)
trap 'rm -f "$meta"' EXIT
ffmpeg -hide_banner -nostats -loglevel error -i "$file" \
    -af "ebur128=peak=true+sample:metadata=1,ametadata=print:file=$meta" -f null - </dev/null
awk -F= '
    /lavfi.r128.true_peak=/   { if ($2 > tp) tp = $2 }
    /lavfi.r128.sample_peak=/ { if ($2 > sp) sp = $2 }
    END {
        printf "true peak %.3f dBTP, sample peak %.3f dBFS\n", (tp > 0 ? 20 * log(tp) / log(10) : -999), (sp > 0 ? 20 * log(sp) / log(10) : -999)
    }' "$meta"
