#!/usr/bin/env bash
# The Standalone's open burger menu and preset list at 960 x 540 and 3840 x 2160, cropped, for docs/:
#   tools/preset-screenshots.sh STANDALONE-APP PATH-OF-zarvel-preview OUTDIR
# Runs its own Xvfb (display :58) and stops it and the Standalone by their pids when done.
set -euo pipefail
app=$1 preview=$2 out=$3
work=$(mktemp -d)
Xvfb :58 -screen 0 4000x2400x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
apid=""
trap 'kill $apid $xpid 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=:58 HOME=$work/home JACK_NO_START_SERVER=1
mkdir -p "$HOME"
"$app" >/dev/null 2>&1 &
apid=$!
for _ in $(seq 50); do top=$(xdotool search --name '^Zarvel True Peak Limiter$' | head -1 || true); [ -n "$top" ] && break; sleep 0.2; done
sleep 2
for size in 960x540 3840x2160; do
    w=${size%x*} h=${size#*x} s=$((w / 960))
    xdotool windowmove "$top" 0 0 windowsize "$top" $((w + 8)) $((h + 64))
    sleep 2
    "$preview" "$work/ref.png" --size "$size" >/dev/null
    import -window root "$work/screen.png"
    read -r x y < <(/usr/bin/python3 "$(dirname "$0")/../tests/host/window_check.py" "$work/screen.png" "$work/ref.png" | sed -n 's/.* lies at \([0-9]*\), \([0-9]*\) .*/\1 \2/p')
    echo "$size: the window at $x, $y"
    for what in menu list; do
        if [ "$what" = menu ]; then cx=356; else cx=480; fi
        xdotool mousemove $((x + cx * s)) $((y + 50 * s)) click 1
        sleep 1.5
        import -window root "$work/open.png"
        xdotool key Escape
        sleep 0.8
        # The bar's left end and what opened from it: the menu below the button, the list as tall as the screen lets it be.
        case $what-$s in
            menu-1) crop="300x200+$((x + 330))+$((y + 25))" ;;
            menu-4) crop="1200x800+$((x + 1320))+$((y + 100))" ;;
            list-1) crop="400x$((h + 60))+$((x + 280))+0" ;;
            *) crop="1200x$((h + 60))+$((x + 1320))+0" ;;
        esac
        convert "$work/open.png" -crop "$crop" +repage "$out/presets-$what-$size.png"
        echo "  $out/presets-$what-$size.png"
    done
done
