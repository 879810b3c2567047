# Shared by the window tests (sourced after host_common.sh): a private X server, its windows, and a
# screenshot compared with the window painted in-process.

require_window_tools() {
    local tool
    for tool in Xvfb xwininfo import; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    /usr/bin/python3 -c 'import numpy, PIL' 2>/dev/null || skip "Debian's python3 lacks numpy or PIL"
}

# Starts Xvfb on a free display from :20 up and exports DISPLAY. Never :0: with DISPLAY unset, JUCE falls
# back to ":0.0", so a plug-in that another test runs at the same time would join this server and die
# with it.
start_x_server() {
    local n
    for n in $(seq 20 99); do
        [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] || continue
        start_bg "$scratch/xvfb.log" Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp
        export DISPLAY=":$n"
        # Either it answers, or it lost the display to another server starting at the same moment.
        for _ in $(seq 100); do
            if xwininfo -root >/dev/null 2>&1 && kill -0 "$last_pid" 2>/dev/null; then
                return 0
            fi
            kill -0 "$last_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$last_pid" 2>/dev/null || true
    done
    fail "no X server could start on a display from :20 to :99"
}

# window_of_size W H: prints the first window of exactly that size (id and geometry) and succeeds.
window_of_size() {
    xwininfo -root -tree 2>/dev/null | grep -E "[[:space:]]$1x$2\+" | head -n 1 | grep .
}

# wait_for_picture REFERENCE.png: takes screenshots until one holds the reference (the window needs a
# moment to map and paint), within 20 s.
wait_for_picture() {
    local reference=$1 tries
    for tries in $(seq 20); do
        import -window root "$scratch/screen.png" 2>/dev/null || true
        if [ -s "$scratch/screen.png" ] && /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/window_check.py" "$scratch/screen.png" "$reference" >"$scratch/check.log"; then
            cat "$scratch/check.log"
            return 0
        fi
        sleep 1
    done
    cat "$scratch/check.log" >&2 || true
    [ -z "${ZARVEL_KEEP_SCREENSHOT:-}" ] || cp "$scratch/screen.png" "$ZARVEL_KEEP_SCREENSHOT"
    fail "no screenshot holds the plug-in's window"
}

# start_standalone APP PREVIEW: paints the fresh window in-process into $scratch/reference.png, starts the
# X server and then the Standalone, whose pid is in $app_pid. Its settings go to a home of its own; it may
# not start a JACK server behind the test's back, so it runs without audio devices.
start_standalone() {
    local app=$1 preview=$2
    "$preview" "$scratch/reference.png" >/dev/null || fail "zarvel-preview could not paint the window"
    start_x_server

    export JACK_NO_START_SERVER=1
    export HOME="$scratch/home"
    mkdir -p "$HOME"
    start_bg "$scratch/standalone.log" "$app"
    app_pid=$last_pid
}
