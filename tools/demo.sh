#!/usr/bin/env bash
# Sets up a fresh machine, builds the plug-in and its offline renderer, and limits a hot, bright test mix
# with the default settings; ffmpeg's EBU R128 meter measures the input and the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

out=build/demo
mkdir -p "$out"
/usr/bin/python3 tools/make-test-mix.py "$out/hot-mix.wav" --seconds 20
build/bin/zarvel-render "$out/hot-mix.wav" "$out/hot-mix-limited.wav"
echo "input:  $(tools/true-peak.sh "$out/hot-mix.wav")"
echo "output: $(tools/true-peak.sh "$out/hot-mix-limited.wav")   (ceiling -0.1 dBTP)"

bundle_dir="build/Zarvel_artefacts/Release/LV2"
uri=$(sed -n 's/^set(ZARVEL_LV2URI "\(.*\)")$/\1/p' cmake/PluginIdentity.cmake)
echo
echo "The LV2 bundle as a host sees it:"
LV2_PATH="$PWD/$bundle_dir" lv2info "$uri" | sed -n '1,12p'
