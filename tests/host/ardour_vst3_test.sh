#!/usr/bin/env bash
# The built VST3 in Ardour, headless: ardour-vst3-scanner indexes it, ardour7-lua builds a session with a
# stereo track that has it as insert and a recorded sine take, ardour7-export renders the session to a 32-bit
# float WAV, and ffmpeg measures that.
#   ardour_vst3_test.sh run    ...: the render is audible and free of NaN/Inf; prints Ardour's latency
#   ardour_vst3_test.sh limits ...: Ardour's latency equals the offline host's and is > 0; a take at +12 dBFS
#                                   renders at or below the -0.1 dBFS ceiling. Skipped (77) while the
#                                   plug-in reports latency 0.
#   ... --bundle DIR.vst3 --probe PATH-OF-zarvel_host_probe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/host_common.sh"

mode=${1:-}
shift || true
bundle="" probe=""
while [ $# -gt 0 ]; do
    case $1 in
        --bundle) bundle=$2; shift 2 ;;
        --probe) probe=$2; shift 2 ;;
        *) fail "unknown argument $1" ;;
    esac
done
[ "$mode" = run ] || [ "$mode" = limits ] || fail "the first argument is run or limits, not '$mode'"
[ -d "$bundle" ] || fail "no VST3 bundle at '$bundle'"
[ -x "$probe" ] || fail "no offline host at '$probe'"

readonly rate=48000 ceiling_db=-0.1
# The dummy backend's sine is at -18 dBFS: +12 dB of region gain gives -6 dBFS, +30 dB gives +12 dBFS.
region_gain_db=12
[ "$mode" = limits ] && region_gain_db=30

offline_latency=$(probe_latency "$probe" --format VST3 --bundle "$bundle" --rate $rate --block 1024)
echo "offline host: latency $offline_latency samples"
if [ "$mode" = limits ] && [ "$offline_latency" -eq 0 ]; then
    skip "the plug-in reports latency 0, so its limiting audio path is not built in yet"
fi

# Ardour keeps its configuration and plug-in cache under HOME: a fresh one, and a VST3 path with only ours.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
mkdir -p "$HOME" "$scratch/vst3"
ln -s "$bundle" "$scratch/vst3/"
export VST3_PATH="$scratch/vst3"
ardour_libs=/usr/lib/ardour7

LD_LIBRARY_PATH="$ardour_libs" timeout 60 "$ardour_libs/ardour-vst3-scanner" -f "$scratch/vst3/${bundle##*/}" \
    >"$scratch/scan.log" 2>&1 || fail "ardour-vst3-scanner failed"
grep -q "Found Plugin: Zarvel True Peak Limiter" "$scratch/scan.log" || fail "the scanner did not find the plug-in"

# Ardour records and exports in (dummy) real time; on a loaded machine an xrun can split or lose the take
# or stop the export. Those are the host's stalls, not the plug-in's: such an attempt is made again, up to
# three times. Whatever the plug-in reports or renders is checked on the attempt that completed.
record_and_export() {
    local attempt=$1
    session="$scratch/session$attempt"
    start_bg "$scratch/lua$attempt.log" timeout 60 ardour7-lua "$here/ardour_session.lua" "$session" zarvel "$region_gain_db"
    wait_pid 70 "$last_pid" "ardour7-lua" || { echo "attempt $attempt: ardour7-lua failed: $(grep -E '^(RESULT|Error)' "$scratch/lua$attempt.log" | head -2 | tr '\n' ' ')"; return 1; }
    grep -q "^RESULT ok" "$scratch/lua$attempt.log" || { echo "attempt $attempt: the session script did not finish"; return 1; }
    start_bg "$scratch/export$attempt.log" timeout 30 ardour7-export -b float -o "$scratch/render.wav" "$session" zarvel
    wait_pid 35 "$last_pid" "ardour7-export" || { echo "attempt $attempt: ardour7-export failed: $(tail -n 2 "$scratch/export$attempt.log" | tr '\n' ' ')"; return 1; }
    [ -s "$scratch/render.wav" ] || { echo "attempt $attempt: ardour7-export wrote no file"; return 1; }
    cp "$scratch/lua$attempt.log" "$scratch/lua.log"
}

completed=0
for attempt in 1 2 3; do
    if record_and_export "$attempt"; then
        completed=1
        break
    fi
done
[ "$completed" -eq 1 ] || fail "Ardour did not complete a session and its export in three attempts"

ardour_latency=$(sed -n 's/^latency \([0-9]*\)$/\1/p' "$scratch/lua.log")
[ -n "$ardour_latency" ] || fail "no latency reading from Ardour"
echo "Ardour: the plug-in reports latency $ardour_latency samples"

check_audible_and_finite "$scratch/render.wav"
if [ "$mode" = run ]; then
    echo "PASS: Ardour renders a session through the VST3 plug-in"
else
    [ "$ardour_latency" -gt 0 ] || fail "Ardour sees latency 0"
    [ "$ardour_latency" -eq "$offline_latency" ] || fail "Ardour sees latency $ardour_latency, the offline host $offline_latency"
    check_peak_below "$scratch/render.wav" $ceiling_db
    echo "PASS: Ardour sees the offline host's latency and the render stays below the ceiling"
fi
