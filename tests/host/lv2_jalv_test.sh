#!/usr/bin/env bash
# The built LV2 plug-in running in jalv on a private JACK server (dummy driver, 48 kHz, 256-sample periods):
# a metronome feeds its inputs, ffmpeg records its outputs as 32-bit float, and the latency the plug-in
# reports to JACK is read from jalv's ports.
#   lv2_jalv_test.sh run    ...: the output is audible and free of NaN/Inf; prints the latency
#   lv2_jalv_test.sh limits ...: latency equals the offline host's and is > 0; a 0 dBFS input stays at or
#                                below the -0.1 dBFS ceiling. Skipped (77) while the plug-in reports latency 0.
#   ... --bundle DIR.lv2 --uri URI --probe PATH-OF-zarvel_host_probe
set -euo pipefail
source "$(dirname "$0")/host_common.sh"

mode=${1:-}
shift || true
bundle="" uri="" probe=""
while [ $# -gt 0 ]; do
    case $1 in
        --bundle) bundle=$2; shift 2 ;;
        --uri) uri=$2; shift 2 ;;
        --probe) probe=$2; shift 2 ;;
        *) fail "unknown argument $1" ;;
    esac
done
[ "$mode" = run ] || [ "$mode" = limits ] || fail "the first argument is run or limits, not '$mode'"
[ -d "$bundle" ] || fail "no LV2 bundle at '$bundle'"
[ -x "$probe" ] || fail "no offline host at '$probe'"

readonly rate=48000 period=256 ceiling_db=-0.1

offline_latency=$(probe_latency "$probe" --format LV2 --bundle "$bundle" --lv2-uri "$uri" --rate $rate --block $period)
echo "offline host: latency $offline_latency samples"
if [ "$mode" = limits ] && [ "$offline_latency" -eq 0 ]; then
    skip "the plug-in reports latency 0, so its limiting audio path is not built in yet"
fi

mkdir "$scratch/lv2"
ln -s "$bundle" "$scratch/lv2/"
export LV2_PATH="$scratch/lv2"

# A server of our own, which no client may start behind our back and no other jackd shares.
export JACK_DEFAULT_SERVER="zarvel-host-$$-$RANDOM"
export JACK_NO_START_SERVER=1
client=zarvel_$$ metro=zarvel_metro_$$ recorder=zarvel_rec_$$

# JACK's tools wait for ever on a server that does not answer: each call gets 10 s.
has_port() { timeout 10 jack_lsp 2>/dev/null | grep -qxF "$1"; }
connect() { timeout 10 jack_connect "$1" "$2" || fail "jack_connect $1 $2 failed"; }

start_bg "$scratch/jackd.log" jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r $rate -p $period
wait_for 10 "jackd to start" has_port system:playback_1

# jalv reads commands from stdin and quits at its end: a FIFO held open here keeps it running.
mkfifo "$scratch/jalv.in"
exec 3<>"$scratch/jalv.in"
bg_stdin="$scratch/jalv.in" start_bg "$scratch/jalv.log" stdbuf -oL jalv -p -x -n "$client" "$uri"
jalv_pid=$last_pid
wait_for 15 "jalv to open its ports" has_port "$client:audio_out_2"

amplitude=0.5
[ "$mode" = limits ] && amplitude=1.0 # 0 dBFS peaks: above the ceiling
start_bg "$scratch/metro.log" jack_metro -n "$metro" -b 240 -f 997 -A $amplitude -D 100
wait_for 10 "the metronome" has_port "$metro:240_bpm"
connect "$metro:240_bpm" "$client:audio_in_1"
connect "$metro:240_bpm" "$client:audio_in_2"

start_bg "$scratch/ffmpeg.log" ffmpeg -nostdin -hide_banner -loglevel error \
    -f jack -channels 2 -i "$recorder" -t 3 -c:a pcm_f32le -y "$scratch/out.wav"
recorder_pid=$last_pid
wait_for 10 "the recorder" has_port "$recorder:input_2"
connect "$client:audio_out_1" "$recorder:input_1"
connect "$client:audio_out_2" "$recorder:input_2"
wait_pid 20 "$recorder_pid" "the recording" || fail "ffmpeg failed: $(cat "$scratch/ffmpeg.log")"
is_running "$jalv_pid" || fail "jalv stopped: $(cat "$scratch/jalv.log")"

# jalv adds the plug-in's latency to the capture latency of its ports (1.6 writes it on its inputs, not its
# outputs, the reverse of the usual; either way it is the only figure added); the metronome brings none.
capture_latency() { timeout 10 jack_lsp -l "$1" | sed -n 's/.*port capture latency = \[ *\([0-9]*\) *\([0-9]*\) *\].*/\2/p'; }
in_latency=$(capture_latency "$client:audio_in_1")
out_latency=$(capture_latency "$client:audio_out_1")
source_latency=$(capture_latency "$metro:240_bpm")
[ -n "$in_latency" ] && [ -n "$out_latency" ] && [ -n "$source_latency" ] || fail "no latency reading from jack_lsp -l"
jack_latency=$(((in_latency > out_latency ? in_latency : out_latency) - source_latency))
echo "jalv/JACK: the plug-in reports latency $jack_latency samples"

if [ "$mode" = run ]; then
    check_audible_and_finite "$scratch/out.wav"
    echo "PASS: audio runs through the LV2 plug-in in jalv"
else
    [ "$jack_latency" -gt 0 ] || fail "JACK sees latency 0"
    [ "$jack_latency" -eq "$offline_latency" ] || fail "JACK sees latency $jack_latency, the offline host $offline_latency"
    check_audible_and_finite "$scratch/out.wav"
    check_peak_below "$scratch/out.wav" $ceiling_db
    echo "PASS: jalv sees the offline host's latency and the output stays below the ceiling"
fi
