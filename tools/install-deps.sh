#!/usr/bin/env bash
# Every Debian package a fresh machine needs to build, test and demonstrate the plug-in.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config clang-14 libclang-rt-14-dev clang-format-14 binutils
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  juce-modules-source libebur128-dev libflac-dev libpng-dev libjpeg-dev zlib1g-dev
  g++-mingw-w64-x86-64-posix wine64
  jalv jackd2 lilv-utils ardour xvfb xdotool imagemagick sox ffmpeg python3 python3-pil python3-numpy
  fonts-dejavu-core
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${packages[@]}"
