# Shared by the host test scripts (sourced, not run). Each script starts its processes with start_bg, which
# records their pids; on exit every recorded process is stopped by its pid and the scratch directory removed.

readonly SKIP_CODE=77

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-host.XXXXXX")
started_pids=()

# True while the process runs; one that has ended but is not yet reaped (a zombie) counts as ended.
is_running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# Newest first, so clients go before the server they talk to.
stop_started() {
    local pid i
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        pid=${started_pids[i]}
        kill "$pid" 2>/dev/null || true
        # Bounded: a process that ignores SIGTERM for 5 s gets SIGKILL.
        for _ in $(seq 50); do
            is_running "$pid" || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    started_pids=()
}

on_exit() {
    local status=$? log
    stop_started
    # A failure shows what the processes said.
    if [ "$status" -ne 0 ] && [ "$status" -ne "$SKIP_CODE" ]; then
        for log in "$scratch"/*.log; do
            [ -s "$log" ] || continue
            echo "---- ${log##*/} (last lines)" >&2
            tail -n 20 "$log" >&2
        done
    fi
    rm -rf "$scratch"
    exit "$status"
}
trap on_exit EXIT
# A test stopped from outside (ctest's timeout, Ctrl-C) still stops what it started.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit "$SKIP_CODE"
}

# start_bg LOGFILE COMMAND...: runs the command in the background, output to LOGFILE, input from $bg_stdin
# (default /dev/null); its pid is in $last_pid.
start_bg() {
    local log=$1
    shift
    "$@" <"${bg_stdin:-/dev/null}" >"$log" 2>&1 &
    last_pid=$!
    started_pids+=("$last_pid")
}

# wait_for SECONDS DESCRIPTION COMMAND...: polls the command every 0.1 s until it succeeds.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local tries=$((seconds * 10))
    for _ in $(seq "$tries"); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    fail "timed out after ${seconds}s waiting for $what"
}

# wait_pid SECONDS PID DESCRIPTION: waits for a started process to end by itself and returns its status.
wait_pid() {
    local seconds=$1 pid=$2 what=$3
    local tries=$((seconds * 10))
    for _ in $(seq "$tries"); do
        if ! is_running "$pid"; then
            local status=0
            wait "$pid" || status=$?
            return "$status"
        fi
        sleep 0.1
    done
    fail "timed out after ${seconds}s waiting for $what to finish"
}

# measure_wav FILE: sets wav_peak_db (three decimals), wav_nans and wav_infs from ffmpeg's astats meter.
measure_wav() {
    local stats
    stats=$(ffmpeg -hide_banner -nostdin -i "$1" \
        -af astats=measure_perchannel=none:measure_overall=Peak_level+Number_of_NaNs+Number_of_Infs \
        -f null - 2>&1) || fail "ffmpeg could not read $1"
    wav_peak_db=$(sed -n 's/.*Peak level dB: *\([^ ]*\).*/\1/p' <<<"$stats" | tail -1)
    wav_nans=$(sed -n 's/.*Number of NaNs: *\([0-9.]*\).*/\1/p' <<<"$stats" | tail -1)
    wav_infs=$(sed -n 's/.*Number of Infs: *\([0-9.]*\).*/\1/p' <<<"$stats" | tail -1)
    [ -n "$wav_peak_db" ] && [ -n "$wav_nans" ] && [ -n "$wav_infs" ] || fail "no level reading for $1: $stats"
}

# check_audible_and_finite FILE: the file holds real audio, neither silence nor NaN/infinite samples.
check_audible_and_finite() {
    measure_wav "$1"
    echo "output peak ${wav_peak_db} dBFS, NaNs ${wav_nans}, Infs ${wav_infs}"
    awk -v n="$wav_nans" -v i="$wav_infs" 'BEGIN { exit !(n == 0 && i == 0) }' || fail "the output holds NaN or infinite samples"
    [ "$wav_peak_db" != "-inf" ] && awk -v p="$wav_peak_db" 'BEGIN { exit !(p > -60) }' || fail "the output is silent"
}

# check_peak_below FILE CEILING_DB: sample peak at or below the ceiling, allowing 0.001 dB of rounding.
check_peak_below() {
    measure_wav "$1"
    echo "output peak ${wav_peak_db} dBFS against a ceiling of $2 dBFS"
    awk -v p="$wav_peak_db" -v c="$2" 'BEGIN { exit !(p <= c + 0.001) }' || fail "the output peak ${wav_peak_db} dBFS is above the ceiling $2 dBFS"
}

# probe_latency PROBE ARGS...: the latency JUCE's offline host reads from the same build, in samples.
probe_latency() {
    local out
    out=$("$@") || fail "the offline host could not load the plug-in: $out"
    sed -n 's/^latency \([0-9]*\)$/\1/p' <<<"$out"
}
