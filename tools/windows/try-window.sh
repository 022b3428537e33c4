#!/usr/bin/env bash
# Unpacks the Windows zip and starts the program from it under Wine with Qt's
# windows platform plugin, in an X server of its own with openbox: the splash,
# "Starten", the main window, a conversion of the sample and its message,
# the information window and the end, with screenshots in OUT.
#
#   tools/windows/try-window.sh ZIP OUT
#
# A first look, not a test: it says which steps it saw and keeps the pictures.
set -euo pipefail

zip=$(realpath "$1")
out=$(realpath -m "$2")
for tool in Xvfb openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "try-window.sh: $tool is missing" >&2; exit 1; }
done
wine=$(command -v wine || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    WINEPREFIX=$work/prefix "$server" -k 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf -- "$work"
}
trap cleanup EXIT

(cd "$work" && cmake -E tar xf "$zip")
program=$(echo "$work"/zeichenfluss-*-win64/zeichenfluss.exe)

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&"$fd" || { echo "Xvfb does not start" >&2; exit 1; }
export DISPLAY=:$number
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# A fresh prefix, made before the program starts so that its windows are not
# held up by Wine's first start; nothing of the build's environment but the
# display (Wine would pass WINEQT_ variables on to Qt).
export WINEPREFIX=$work/prefix LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset WINEPATH WINEQT_QPA_PLATFORM
"$wine" wineboot --init >/dev/null 2>&1
mkdir "$work/Daten"
cp "$(dirname "$0")/../../resources/samples/kunden.csv" "$work/Daten/"
(cd "$work/Daten" && exec "$wine" "$program") >"$work/program.log" 2>&1 &
app=$!

# Waits for a visible window titled NAME (a regular expression).
window() {
    for _ in $(seq 200); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; echo "$out/$1.png"; }

start=$(date +%s.%N)
since() { awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }
steps_failed=0
step() { echo "$*"; }
miss() { echo "MISSING: $*" >&2; steps_failed=1; }

# The splash, titled " "; "Starten" has the focus, Space presses it.
if splash=$(window '^ $'); then
    step "splash after $(since)"
    shot splash
    xdotool windowactivate --sync "$splash" key --clearmodifiers space 2>/dev/null ||
        xdotool key --clearmodifiers space
else
    miss "no splash"
    shot splash
fi
start=$(date +%s.%N)
if main=$(window '^Quellmark Zeichenfluss$'); then
    step "main window after $(since), $(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')"
    shot main 1
    # The sample in the file list's first row, then the conversion button,
    # at the places the Linux real-window test clicks.
    xdotool mousemove --window "$main" 340 137 click 1
    sleep 0.5
    xdotool mousemove --window "$main" 556 476 click 1
    if box=$(window '^Zeichenfluss$'); then
        step "message after the conversion"
        shot message 1
        xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || true
    else
        miss "no message after the conversion"
        shot message 1
    fi
    if [ -f "$work/Daten/kunden-utf8.csv" ]; then
        # The sample has CR LF line ends throughout, so iconv and dropping
        # the empty lines give what the program should write.
        expected=$(iconv -f WINDOWS-1252 -t UTF-8 "$work/Daten/kunden.csv" | sed 's/\r$//' | grep -v '^$' |
                   sed 's/$/\r/' | sha256sum)
        if [ "$(sha256sum <"$work/Daten/kunden-utf8.csv")" = "$expected" ]; then
            step "kunden-utf8.csv written as expected, $(wc -c <"$work/Daten/kunden-utf8.csv") bytes"
        else
            miss "kunden-utf8.csv differs from the sample through iconv"
        fi
    else
        miss "no kunden-utf8.csv"
    fi
    # "Information und Hilfe" opens the information window; Return closes it.
    sleep 0.5
    xdotool mousemove --window "$main" 556 532 click 1
    if about=$(window '^Information & Hilfe$'); then
        step "information window, $(xdotool getwindowgeometry "$about" | sed -n 's/.*Geometry: //p')"
        shot information 1
        xdotool windowactivate --sync "$about" key --clearmodifiers Return 2>/dev/null || true
    else
        miss "no information window"
        shot information 1
    fi
    # "Programm beenden" ends the program with status 0.
    sleep 0.5
    xdotool mousemove --window "$main" 556 588 click 1
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then
        miss "the program still runs after \"Programm beenden\""
    else
        status=0
        wait "$app" || status=$?
        step "ended with status $status"
        [ "$status" = 0 ] || steps_failed=1
    fi
else
    miss "no main window"
    shot main 1
fi
kill "$app" 2>/dev/null || true
sed 's/^/  program: /' "$work/program.log"
exit $steps_failed
