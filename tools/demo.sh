#!/usr/bin/env bash
# Sets up a fresh machine, builds the plug-in and shows it as a host sees it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
bundle_dir="build/Zarvel_artefacts/Release/LV2"
uri=$(sed -n 's/^set(ZARVEL_LV2URI "\(.*\)")$/\1/p' cmake/PluginIdentity.cmake)
LV2_PATH="$PWD/$bundle_dir" lv2info "$uri"
