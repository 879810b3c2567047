#!/usr/bin/env bash
# Builds the state-chunk fuzzer (clang, libFuzzer, AddressSanitizer) in build-fuzz and runs it for a
# bounded time. Exits non-zero on any crash, hang, leak or memory blow-up it finds; prints how many
# inputs it ran. ZARVEL_FUZZ_SECONDS (default 120) and ZARVEL_JOBS (default 8) adjust it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${ZARVEL_FUZZ_SECONDS:-120}
jobs=${ZARVEL_JOBS:-8}
dir=build-fuzz

cmake -S fuzz -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$dir" -j "$jobs" --target zarvel_state_fuzzer zarvel_state_seeds

rm -rf "$dir/seeds" "$dir/findings"
mkdir -p "$dir/corpus" "$dir/findings"
"$dir/zarvel_state_seeds" "$dir/seeds"

# -timeout: seconds one input may take; -rss_limit_mb / -malloc_limit_mb: a restore has no business
# near either. -max_len lets inputs grow past the 64 KiB text limit.
status=0
start=$SECONDS
"$dir/zarvel_state_fuzzer" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=256 -max_len=69632 \
    -dict=fuzz/state.dict -artifact_prefix="$dir/findings/" -print_final_stats=1 \
    "$dir/corpus" "$dir/seeds" >"$dir/fuzz.log" 2>&1 || status=$?

runs=$(awk '/stat::number_of_executed_units:/ { print $2 }' "$dir/fuzz.log" | tail -n 1)
echo "state fuzzer: ${runs:-unknown} inputs run in $((SECONDS - start)) s (log: $dir/fuzz.log)"

if [ "$status" -ne 0 ] || ls "$dir/findings/"* >/dev/null 2>&1; then
    grep -E "^==[0-9]+==ERROR|^SUMMARY|state fuzzer:|ERROR: libFuzzer|Test unit written" "$dir/fuzz.log" || tail -n 30 "$dir/fuzz.log"
    echo "state fuzzer: FAILED (exit $status); inputs in $dir/findings/"
    exit $(( status != 0 ? status : 1 ))
fi
echo "state fuzzer: no crash, hang, leak or memory blow-up"
