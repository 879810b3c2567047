#!/usr/bin/env bash
# The offline renderer as a user runs it: refusals that write nothing, never touching its input, only the
# audio that is there, latency compensated.
set -euo pipefail
render=$(realpath -- "$1")
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# No output here needs more: a renderer that believed a header's length would stop here, not fill the disk.
max_file_kib=65536

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Every file under the work directory with its type, size, time and inode: a refusal leaves this as it was.
snapshot() {
    find "$work" -printf '%P %y %s %T@ %i %l\n' | sort
}

# expect_failure WHAT PATTERN ARGS...: exit status 1, one line on stderr prefixed "zarvel-render: " and
# matching PATTERN, nothing on stdout, and no file written, removed or replaced. Runs in the work directory.
expect_failure() {
    local what=$1 pattern=$2
    shift 2
    local output status=0 before after
    before=$(snapshot)
    output=$(cd "$work" && ulimit -f "$max_file_kib" && timeout 120 "$render" "$@" 2>&1) || status=$?
    after=$(snapshot)
    if [ "$status" -ne 1 ] || [ "$(wc -l <<<"$output")" -ne 1 ] || ! grep -q -- "^zarvel-render: .*$pattern" <<<"$output"; then
        fail "$what: status $status, output: $output"
    elif [ "$before" != "$after" ]; then
        fail "$what: files changed: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
    else
        echo "ok: $what -> $output"
    fi
}

# expect_render WHAT STDERR CHECK ARGS...: exit status 0, stderr empty (STDERR "") or one line matching
# STDERR, and the output (the second of ARGS) passing render_check.py with the options CHECK.
expect_render() {
    local what=$1 warning=$2 check=$3
    shift 3
    local out=$work/$2 errors result status=0 lines=0 expected_lines=0
    errors=$(cd "$work" && ulimit -f "$max_file_kib" && timeout 120 "$render" "$@" 2>&1 >"$work/log.txt") || status=$?
    [ -z "$errors" ] || lines=$(wc -l <<<"$errors")
    [ -z "$warning" ] || expected_lines=1
    if [ "$status" -ne 0 ]; then
        fail "$what: status $status, stderr: $errors"
        return
    fi
    if [ "$lines" -ne "$expected_lines" ] || { [ -n "$warning" ] && ! grep -q -- "^zarvel-render: .*$warning" <<<"$errors"; }; then
        fail "$what: stderr: $errors"
        return
    fi
    # shellcheck disable=SC2086
    if ! result=$($py "$here/render_check.py" "$out" $check); then
        fail "$what: $result"
        return
    fi
    echo "ok: $what -> $result${errors:+ ($errors)}"
}

$py "$here/render_fixtures.py" "$work"
cp "$work/impulse.wav" "$work/impulse-copy.wav"

expect_failure "missing input" "no such input file" missing.wav out.wav
expect_failure "unreadable input" "cannot read as audio" text.wav out.wav
expect_failure "bad block size" "--block" impulse.wav out.wav --block 0
expect_failure "missing state file" "cannot read the state file" impulse.wav out.wav --state none.bin

# Parameters: identifiers and values, each bound taken from the parameter.
expect_failure "unknown parameter" "unknown parameter 'loudness'" impulse.wav out.wav --set loudness=3
expect_failure "value not a number" "not a number" impulse.wav out.wav --set ceiling=loud
expect_failure "NaN value" "not a number" impulse.wav out.wav --set gain=nan
expect_failure "gain above its range" "gain must be from -24 to 24 dB, not 100$" impulse.wav out.wav --set gain=100
expect_failure "gain below its range" "gain must be from -24 to 24 dB, not -24.5$" impulse.wav out.wav --set gain=-24.5
expect_failure "ceiling above 0" "ceiling must be from -24 to 0 dBTP, not 5$" impulse.wav out.wav --set ceiling=5
expect_failure "lookahead too long" "lookahead must be from 2 to 20 ms, not 50$" impulse.wav out.wav --set lookahead=50
expect_failure "release below 1 %" "release must be from 1 to 100 %, not 0.5$" impulse.wav out.wav --set release=0.5
expect_failure "switch at -1" "truePeak must be 0 or 1, not -1$" impulse.wav out.wav --set truePeak=-1
expect_failure "switch half on" "air must be 0 or 1, not 0.5$" impulse.wav out.wav --set air=0.5
expect_failure "mode past the last" "mode must be a whole number from 0 to 4, not 7$" impulse.wav out.wav --set mode=7
expect_failure "mode between two" "mode must be a whole number from 0 to 4, not 1.5$" impulse.wav out.wav --set mode=1.5
expect_render "every bound itself" "" "" impulse.wav out.wav --set gain=-24 --set gain=24 --set ceiling=0 \
    --set lookahead=20 --set release=1 --set mode=4 --set truePeak=1 --set air=0 --set mode=0

# The output never replaces the input, whatever the path names it by, nor anything but a regular file.
ln -s . "$work/dotlink"
ln -s impulse.wav "$work/link1.wav"
ln -s link1.wav "$work/link2.wav"
ln "$work/impulse.wav" "$work/hardlink.wav"
mkdir "$work/folder"
ln -s folder "$work/folder-link"
mkfifo "$work/fifo"
expect_failure "output is the input" "would overwrite the input" impulse.wav impulse.wav
expect_failure "output through //" "would overwrite the input" impulse.wav "/$work/impulse.wav"
expect_failure "output through a link to ." "would overwrite the input" impulse.wav dotlink/impulse.wav
expect_failure "output through /proc/self/cwd" "would overwrite the input" impulse.wav /proc/self/cwd/impulse.wav
expect_failure "output a link to a link to the input" "would overwrite the input" impulse.wav link2.wav
expect_failure "output a hard link to the input" "would overwrite the input" impulse.wav hardlink.wav
expect_failure "input through links, output the file" "would overwrite the input" link2.wav impulse.wav
expect_failure "output a directory" "output is a directory, not a regular file" impulse.wav folder
expect_failure "output a link to a directory" "output is a directory, not a regular file" impulse.wav folder-link
expect_failure "output a FIFO" "output is a FIFO, not a regular file" impulse.wav fifo
# A device node of our own: were the check to fail, the machine's /dev/null would be replaced.
if mknod "$work/null" c 1 3 2>/dev/null; then
    expect_failure "output a device" "output is a device, not a regular file" impulse.wav null
else
    echo "skip: output a device (cannot make a device node here)"
fi

# A link to another file: the rendered file replaces the link, the file it points to is kept.
mkdir "$work/elsewhere"
cp "$work/impulse.wav" "$work/elsewhere/take.wav"
ln -s elsewhere/take.wav "$work/take-link.wav"
expect_render "output a link to another file" "" "--min-peak 0.9" impulse.wav take-link.wav --set gain=12
if [ -L "$work/take-link.wav" ] || [ ! -f "$work/take-link.wav" ]; then fail "the link was not replaced by the output"; fi
cmp -s "$work/elsewhere/take.wav" "$work/impulse-copy.wav" || fail "the file behind the output link changed"

cmp -s "$work/impulse.wav" "$work/impulse-copy.wav" || fail "the input changed"

# A state chunk the processor would refuse is refused before anything is written, not quietly ignored.
expect_failure "empty state" "the state was refused: .*not a state chunk" impulse.wav out.wav --state state-empty.bin
expect_failure "random state" "the state was refused: .*not a state chunk" impulse.wav out.wav --state state-random.bin
expect_failure "state of another root" "the state was refused: .*not a state chunk" impulse.wav out.wav --state state-other-root.bin
expect_failure "deeply nested state" "the state was refused: .*not a state chunk" impulse.wav out.wav --state state-deep.bin
expect_failure "100 MB state" "the state was refused: .*larger than 1 MiB" impulse.wav out.wav --state state-100mb.bin
expect_failure "endless state" "the state was refused: .*larger than 1 MiB" impulse.wav out.wav --state /dev/zero
expect_failure "state a directory" "cannot read the state file" impulse.wav out.wav --state folder
expect_render "state of 12 dB gain" "" "--min-peak 0.9" impulse.wav out.wav --state state-gain.bin
expect_render "--set after the state" "" "--max-peak 0.6" impulse.wav out.wav --state state-gain.bin --set gain=0

# A user preset file goes through the window's own loading, before any --set; one it would refuse (or not
# find) is refused here before anything is written.
ln -s /dev/zero "$work/preset-zero.zrv"
mkdir "$work/preset-folder.zrv"
expect_failure "missing preset" "cannot read the preset file: .*none.zrv$" impulse.wav out.wav --preset none.zrv
expect_failure "preset a folder" "cannot read the preset file: .*preset-folder.zrv$" impulse.wav out.wav --preset preset-folder.zrv
expect_failure "preset of another extension" "the preset was refused: .*preset-gain.xml does not end in .zrv$" impulse.wav out.wav --preset preset-gain.xml
expect_failure "preset over the size cap" "the preset was refused: .*preset-10mb.zrv is larger than 64 KiB$" impulse.wav out.wav --preset preset-10mb.zrv
expect_failure "preset 100,000 deep" "the preset was refused: .*preset-deep.zrv is larger than 64 KiB$" impulse.wav out.wav --preset preset-deep.zrv
for name in empty hello other-root doctype-zero doctype-file laughs nan inf cut zero; do
    expect_failure "preset $name" "the preset was refused: .*preset-$name.zrv is not a preset of this plug-in$" impulse.wav out.wav --preset preset-$name.zrv
done
expect_render "preset of 12 dB gain" "" "--min-peak 0.9" impulse.wav out.wav --preset preset-gain.zrv
expect_render "--set after the preset" "" "--max-peak 0.6" impulse.wav out.wav --preset preset-gain.zrv --set gain=0

# A factory preset by its number in the window's list.
for bad in 0 251 1.5 x; do
    expect_failure "--factory $bad" "--factory needs a whole number from 1 to 250, not '$bad'$" impulse.wav out.wav --factory "$bad"
done
expect_render "factory preset 20 (Pop Very Loud, 9 dB)" "" "--min-peak 0.9" impulse.wav out.wav --factory 20
expect_render "factory preset 1 (Pop Very Soft Air TP, 0 dB)" "" "--max-peak 0.6" impulse.wav out.wav --factory 1

# Only the frames the file holds, however long its header says it is; a warning when it says more.
expect_render "3 s claimed, 1 s there" "claims 144000 frames, the file holds 48000: rendering 48000$" "" cut-short.wav out.wav
expect_render "data length 0xFFFFFFFF" "claims 536870911 frames, the file holds 48000" "" piped.wav out.wav
expect_render "24-bit cut inside a frame" "claims 144000 frames, the file holds 48000" "" cut-mid-frame.wav out.wav
expect_render "NaN, infinities and overflowing levels" "" "--finite-under 0.988551" hostile.wav out.wav --set gain=24
expect_render "the same with True Peak and Air off" "" "--finite-under 0.988551" hostile.wav out.wav --set truePeak=0 --set air=0
expect_render "AIFF cut short" "claims 144000 frames, the file holds 48000" "" cut-short.aiff out.wav
expect_render "a chunk after the data" "" "" trailing-chunk.wav out.wav

# FLAC input: the renderer's own codec (the plug-in has none).
if command -v ffmpeg >/dev/null; then
    ffmpeg -loglevel error -i "$work/impulse.wav" -c:a flac -sample_fmt s32 "$work/impulse.flac"
    expect_render "FLAC input" "" "" impulse.flac out.wav
else
    echo "skip: FLAC input (no ffmpeg to make the file)"
fi

# Sample rates from 8 kHz to 768 kHz; the latency is compensated at both ends.
for rate in 1 7999 768001 2147483647 2147483648; do
    expect_failure "rate $rate Hz" "sample rate $rate Hz is outside 8000 to 768000 Hz$" rate-$rate.wav out.wav
done
expect_render "rate 8000 Hz" "" "--rate 8000" rate-8000.wav out.wav
expect_render "rate 768000 Hz" "" "--rate 768000" rate-768000.wav out.wav

# Latency compensated: the impulse stays at sample 1000, for every block size and with True Peak off.
for args in "" "--block 1" "--block 4096" "--set truePeak=0 --set air=0" "--format 24 --set air=0"; do
    # shellcheck disable=SC2086
    expect_render "latency compensated (${args:-defaults})" "" "" impulse.wav out.wav $args
done
grep -q "^latency: " "$work/log.txt" || fail "no latency line"

# Ctrl-C or SIGTERM in the middle of a render: the conventional status, and no temporary file left behind.
$py "$here/render_interrupt.py" "$render" "$work" INT TERM || failures=$((failures + $?))

echo "$failures failed"
[ "$failures" -eq 0 ]
