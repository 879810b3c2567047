#!/usr/bin/env bash
# Checks the sources' format, builds the plug-in and its tests and runs every test: the plain Release build
# (host tests included), the DSP layers built for Windows and run under wine, the whole project built with
# clang, the ASan+UBSan build, the threading tests under ThreadSanitizer and the state fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
}

bash tools/check-format.sh

configure_and_build build -DCMAKE_BUILD_TYPE=Release -DZARVEL_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs" -E '^host\.'
# The hosts run JACK and Ardour in real time: give them the machine rather than share it with the rest.
ctest --test-dir build --output-on-failure -j 4 -R '^host\.'

# The DSP layers and their tests for 64-bit Windows, under wine: the same bits as the Linux build's.
ZARVEL_JOBS=$jobs bash tools/run-windows-tests.sh build

# Everything again with clang 14, warnings as errors on our sources; its layers print GCC's fingerprint.
mkdir -p build-clang
build/tests/dsp/zarvel_dsp_fingerprint >build-clang/gcc-fingerprint.txt
configure_and_build build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DZARVEL_WERROR=ON -DZARVEL_FINGERPRINT_EXPECTED="$PWD/build-clang/gcc-fingerprint.txt"
ctest --test-dir build-clang --output-on-failure -j "$jobs" -E '^host\.'

configure_and_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEL_SANITIZE=ON -DZARVEL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEL_TSAN=ON -DZARVEL_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target concurrency_test zarvel_tests zarvel_dsp_tests
TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
    -R '^(Concurrency\.|PresetManagerTest\.HostSaves|PresetFiles\.LoadWhileTheHostSaves|HandOver\.|Determinism\.|DspAirEQ\.|WindowLifetime\.|PicturesTest\.|HostAutomation\.|ModeButtons\.)'

ZARVEL_JOBS=$jobs bash tools/run-fuzz.sh
