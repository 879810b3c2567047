#!/usr/bin/env bash
# The DSP layers and their tests built for 64-bit Windows with Debian's MinGW-w64 and run under wine,
# headless, in a wine prefix of the build's own (build-windows/wine). The layers' fingerprint (a hash of
# every layer's output, both sets of inner loops) must equal the one the Linux build in $1 (default:
# build) prints. ZARVEL_JOBS (default: all cores) sets the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZARVEL_JOBS:-$(nproc)}
linux=${1:-build}
dir=build-windows

wine=$(command -v wine64 || command -v wine || ls /usr/lib/wine/wine64 2>/dev/null || true)
[ -n "$wine" ] || { echo "run-windows-tests: wine is not installed (tools/install-deps.sh)"; exit 1; }
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver 2>/dev/null || true)

mkdir -p "$dir"
"$linux/tests/dsp/zarvel_dsp_fingerprint" >"$dir/linux-fingerprint.txt"

cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DZARVEL_DSP_ONLY=ON -DZARVEL_BENCH=OFF -DZARVEL_WERROR=ON -DZARVEL_WINE="$wine" \
    -DZARVEL_FINGERPRINT_EXPECTED="$PWD/$dir/linux-fingerprint.txt" >/dev/null
cmake --build "$dir" -j "$jobs"

# No display and no questions: console programs need neither, and wine's offers to install Mono and
# Gecko are turned off.
export WINEPREFIX="$PWD/$dir/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# A new prefix is made here once, rather than by the first tests at the same time.
"$wine" wineboot --init >/dev/null 2>&1 || true

status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=$?
[ -z "$wineserver" ] || "$wineserver" -k 2>/dev/null || true
exit $status
