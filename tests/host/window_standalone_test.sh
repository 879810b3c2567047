#!/usr/bin/env bash
# The Standalone build shows the plug-in's own window: run on a private X server (Xvfb), its screen must
# hold the window painted in-process by zarvel-preview (fresh, meters at their floor) inside the
# application's own frame.
#   window_standalone_test.sh --app PATH-OF-THE-STANDALONE --preview PATH-OF-zarvel-preview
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

start_standalone "$app" "$preview"

top_level() { xwininfo -root -tree 2>/dev/null | grep -F '"Zarvel True Peak Limiter"' | head -n 1 | grep .; }
wait_for 20 "the Standalone's window" top_level
is_running "$app_pid" || fail "the Standalone stopped: $(cat "$scratch/standalone.log")"
echo "the Standalone's window: $(top_level)"

wait_for_picture "$scratch/reference.png"
echo "PASS: the Standalone shows the plug-in's own window"
