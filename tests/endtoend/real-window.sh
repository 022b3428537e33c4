#!/usr/bin/env bash
# Drives the built program in a real X server as a new user would: the splash
# alone and centred, "Starten", a click on the file, the conversion button, the success
# message, "Programm beenden". Keeps a screenshot of each window in OUT.
#
# Usage: real-window.sh PROGRAM OUT      Exit 77 (skipped) without the X tools.
set -euo pipefail

program=$1
out=$2
for tool in Xvfb openbox xdotool xwininfo import; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt: übersprungen"; exit 77; }
done
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf -- "$work"
}
trap cleanup EXIT

fail() {
    echo "FEHLER: $*" >&2
    [[ -s $work/program.log ]] && sed 's/^/  Programm: /' "$work/program.log" >&2
    import -display "$DISPLAY" -window root "$out/failure.png" 2>/dev/null || true
    exit 1
}

# A display of our own: Xvfb picks a free number and tells it.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&"$fd" || fail "Xvfb startet nicht"
export DISPLAY=:$number
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The start folder holds one Windows-1252 export: "Straße;Müller", an empty
# line, "Köln;5 €".
mkdir "$work/Daten"
printf 'Stra\xdfe;M\xfcller\r\n\r\nK\xf6ln;5 \x80\r\n' >"$work/Daten/kunden.csv"
expected=$(printf 'Stra\xc3\x9fe;M\xc3\xbcller\r\nK\xc3\xb6ln;5 \xe2\x82\xac\r\n' | od -An -tx1)

(cd "$work/Daten" && exec "$program") >"$work/program.log" 2>&1 &
app=$!

# The program's visible windows (its WM_CLASS), one id a line.
windows() { xdotool search --onlyvisible --classname '^zeichenfluss$' 2>/dev/null || true; }

# Waits for a visible window of the program titled NAME; prints its id.
window() {
    local w
    for _ in $(seq 100); do
        for w in $(windows); do
            [[ $(xdotool getwindowname "$w") == "$1" ]] && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
visible_count() { windows | wc -l; }
# True when the window's frame (its window manager parent) sits in the middle
# of the 1280 x 1024 screen, to a pixel.
centred() {
    local frame
    frame=$(xwininfo -id "$1" -children | awk '/Parent window id/ { print $4 }')
    xwininfo -id "$frame" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { dx = 2 * x + w - 1280; dy = 2 * y + h - 1024; exit !(dx * dx <= 4 && dy * dy <= 4) }'
}
inner_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# 1. The splash appears alone, without title text, at its size.
splash=$(window ' ') || fail "kein Startfenster"
sleep 0.5
[[ $(visible_count) == 1 ]] || fail "beim Start ist nicht nur das Startfenster zu sehen"
[[ $(inner_size "$splash") == 568x288 ]] || fail "Startfenster $(inner_size "$splash") statt 568x288"
centred "$splash" || fail "das Startfenster steht nicht in der Mitte des Bildschirms"
import -window "$splash" "$out/openscreen.png"

# 2. "Starten" has the focus: Space shows the main window and closes the splash.
xdotool windowactivate --sync "$splash" key --clearmodifiers space
main=$(window 'Quellmark Zeichenfluss') || fail "kein Hauptfenster nach \"Starten\""
sleep 0.5
[[ $(inner_size "$main") == 678x605 ]] || fail "Hauptfenster $(inner_size "$main") statt 678x605"
centred "$main" || fail "das Hauptfenster steht nicht in der Mitte des Bildschirms"
[[ $(visible_count) == 1 ]] || fail "das Startfenster ist noch zu sehen"
import -window "$main" "$out/mainform.png"

# 3. A click on the file in the file list (its first row), 4. then on the
# conversion button; the success message comes up.
xdotool mousemove --window "$main" 340 137 click 1
sleep 0.3
xdotool mousemove --window "$main" 556 476 click 1
box=$(window 'Zeichenfluss') || fail "keine Meldung nach der Umwandlung"
sleep 0.3
import -window "$box" "$out/success.png"
[[ -f $work/Daten/kunden-utf8.csv ]] || fail "kunden-utf8.csv fehlt"
[[ $(od -An -tx1 <"$work/Daten/kunden-utf8.csv") == "$expected" ]] ||
    fail "kunden-utf8.csv hat nicht die erwarteten Bytes"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
sleep 0.3

# 5. "Programm beenden" ends the process with status 0 and leaves no window.
xdotool mousemove --window "$main" 556 588 click 1
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "das Programm läuft nach \"Programm beenden\" weiter"
status=0
wait "$app" || status=$?
[[ $status == 0 ]] || fail "Rückgabewert $status statt 0"
echo "Alles wie erwartet; Bildschirmfotos in $out"
