#!/usr/bin/env bash
# The built LV2 plug-in's own window in a real host: jalv.gtk3 on a private JACK server (dummy driver) and
# a private X server (Xvfb). A screenshot of the screen must hold a 960 x 540 window that matches the
# window painted in-process by zarvel-preview (fresh, meters at their floor): the plug-in's editor, not
# jalv's generic controls.
#   window_jalv_test.sh --bundle DIR.lv2 --uri URI --preview PATH-OF-zarvel-preview
set -euo pipefail
source "$(dirname "$0")/host_common.sh"
source "$(dirname "$0")/window_common.sh"

bundle="" uri="" preview=""
while [ $# -gt 0 ]; do
    case $1 in
        --bundle) bundle=$2; shift 2 ;;
        --uri) uri=$2; shift 2 ;;
        --preview) preview=$2; shift 2 ;;
        *) fail "unknown argument $1" ;;
    esac
done
[ -d "$bundle" ] || fail "no LV2 bundle at '$bundle'"
[ -x "$preview" ] || fail "no zarvel-preview at '$preview'"
for tool in jalv.gtk3 jackd jack_lsp; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
require_window_tools

"$preview" "$scratch/reference.png" >/dev/null || fail "zarvel-preview could not paint the window"

mkdir "$scratch/lv2"
ln -s "$bundle" "$scratch/lv2/"
export LV2_PATH="$scratch/lv2"

start_x_server

export JACK_DEFAULT_SERVER="zarvel-window-$$-$RANDOM"
export JACK_NO_START_SERVER=1
has_port() { timeout 10 jack_lsp 2>/dev/null | grep -qxF "$1"; }
start_bg "$scratch/jackd.log" jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256
wait_for 10 "jackd to start" has_port system:playback_1

client=zarvel_window_$$
start_bg "$scratch/jalv.log" jalv.gtk3 --jack-name="$client" -x "$uri"
jalv_pid=$last_pid
wait_for 20 "jalv to open its ports" has_port "$client:audio_out_2"

# The editor is embedded as a child window of its own, at the plug-in's size.
wait_for 20 "a 960 x 540 window" window_of_size 960 540
is_running "$jalv_pid" || fail "jalv stopped: $(cat "$scratch/jalv.log")"
echo "jalv shows a 960 x 540 window: $(window_of_size 960 540)"

wait_for_picture "$scratch/reference.png"
echo "PASS: jalv.gtk3 shows the plug-in's own window"
