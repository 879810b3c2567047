#!/usr/bin/env bash
# The Standalone's save button on a private X server (Xvfb): a click opens JUCE's own "Save Preset"
# dialog (there is no zenity or kdialog here), a name typed into it and Return write the preset file into
# "NV Zarvel Presets" in the Documents folder of a home of the test's own.
#   window_standalone_save_test.sh --app PATH-OF-THE-STANDALONE --preview PATH-OF-zarvel-preview
set -euo pipefail
source "$(dirname "$0")/host_common.sh"
source "$(dirname "$0")/window_common.sh"

app="" preview=""
while [ $# -gt 0 ]; do
    case $1 in
        --app) app=$2; shift 2 ;;
        --preview) preview=$2; shift 2 ;;
        *) fail "unknown argument $1" ;;
    esac
done
[ -x "$app" ] || fail "no Standalone at '$app'"
[ -x "$preview" ] || fail "no zarvel-preview at '$preview'"
require_window_tools
command -v xdotool >/dev/null || skip "xdotool is not installed"

start_standalone "$app" "$preview"

# Where the plug-in's window lies on the screen, from the screenshot that holds it.
place=$(wait_for_picture "$scratch/reference.png" | sed -n 's/.* lies at \([0-9]*\), \([0-9]*\) .*/\1 \2/p')
[ -n "$place" ] || fail "the plug-in's window was not found on the screen"
read -r x y <<<"$place"
echo "the plug-in's window at $x, $y"

# The save button, in the middle of its design rectangle (367.2, 38.4, 22.6 x 22.6) at 960 x 540.
xdotool mousemove $((x + 378)) $((y + 49)) click 1
dialog_window() { xdotool search --name '^Save Preset$' | head -n 1 | grep .; }
wait_for 10 "the Save Preset dialog" dialog_window
dialog=$(dialog_window)
is_running "$app_pid" || fail "the Standalone stopped: $(cat "$scratch/standalone.log")"

# The file name box runs along the dialog's foot, above its buttons.
height=$(xwininfo -id "$dialog" | sed -n 's/.*Height: *//p')
xdotool mousemove --window "$dialog" 300 $((height - 64)) click 1
xdotool type --delay 20 "Standalone take"
xdotool key Return

saved="$HOME/Documents/NV Zarvel Presets/Standalone take.zrv"
wait_for 10 "the preset file" test -s "$saved"
head -c 40 "$saved" | grep -q '^<?xml version="1.0" encoding="UTF-8"?>' || fail "the file does not start with the XML declaration"
[ "$(grep -c '<PARAM id=' "$saved")" -eq 8 ] || fail "the file does not hold the eight parameters: $(cat "$saved")"
[ "$(find "$HOME/Documents/NV Zarvel Presets" -type f | wc -l)" -eq 1 ] || fail "other files were left: $(ls -a "$HOME/Documents/NV Zarvel Presets")"
wait_for 5 "the dialog to close" bash -c "! xdotool search --name '^Save Preset$' >/dev/null"
is_running "$app_pid" || fail "the Standalone stopped after saving"
echo "PASS: the Standalone's save dialog wrote $(wc -c <"$saved") bytes to $saved"
