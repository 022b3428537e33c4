#!/usr/bin/env bash
# Tests the Windows zip as a new user meets it: unpacked into a new folder and
# started from there under Wine, in a fresh prefix without WINEPATH, with Qt's
# windows platform plugin, in an X server of its own with openbox. The splash
# alone at its size, "Starten", the main window at its size, the sample picked
# in the file list and converted, the success message, the information window
# opened and closed, "Programm beenden" and status 0; the splash and the
# information window without a task bar button. Screenshots land in OUT.
#
#   tools/windows/try-window.sh ZIP OUT
set -euo pipefail

# Away from the machine's FUSE mounts, as root.
. "$(dirname "$0")/own-mounts.sh"

zip=$(realpath "$1")
out=$(realpath -m "$2")
for tool in Xvfb openbox xdotool xwininfo xprop import iconv; do
    command -v "$tool" >/dev/null || { echo "try-window.sh: $tool is missing" >&2; exit 1; }
done
wine=$(command -v wine || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    WINEPREFIX=$work/prefix "$server" -k 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf -- "$work"
}
trap cleanup EXIT

start=$(date +%s.%N)
since() { awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }
step() { echo "ok: $* ($(since))"; }
# FUSE mounts on this machine that give no answer within 2 s: Wine's drive
# queries wait for them, and with them the program's drive list.
hung_mounts() {
    local point
    awk '$3 ~ /^fuse/ { print $2 }' /proc/mounts | while read -r point; do
        timeout -s KILL 2 stat -f "$point" >/dev/null 2>&1 || echo "$point"
    done 2>/dev/null
}
fail() {
    local hung
    echo "FAILED: $*" >&2
    hung=$(hung_mounts | tr '\n' ' ')
    [ -z "$hung" ] || echo "  FUSE mounts that do not answer, which hold up Wine's drive queries: $hung" >&2
    import -window root "$out/failure.png" 2>/dev/null || true
    [ -s "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log" >&2
    exit 1
}

# A new folder, as a user unpacks the zip; nothing installed.
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
program=$(echo "$work"/unpacked/zeichenfluss-*-win64/zeichenfluss.exe)
[ -f "$program" ] || fail "no zeichenfluss.exe in the zip"

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&"$fd" || fail "Xvfb does not start"
export DISPLAY=:$number
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# Polls for up to 30 s until "$@" holds; false if it never does.
until_true() {
    for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
    return 1
}
# The window manager is ready once it has put up its check window; until
# then nobody gives the windows the focus, and xdotool finds no active window.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
until_true wm_ready || fail "openbox does not start: no _NET_SUPPORTING_WM_CHECK on the root window"

# A fresh prefix, made before the program starts so that its windows are not
# held up by Wine's first start; nothing of the build's environment but the
# display (Wine would pass WINEQT_ variables on to Qt).
export WINEPREFIX=$work/prefix LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset WINEPATH WINEQT_QPA_PLATFORM QT_QPA_PLATFORM QT_SCALE_FACTOR
"$wine" wineboot --init >/dev/null 2>&1 </dev/null
# Wine has no Tahoma, Windows' dialog font, which message boxes and buttons
# use: without a stand-in it takes a serif face. The test's Windows gets one
# of Tahoma's width; the zip brings no fonts of its own.
cat >"$work/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Tahoma"="Liberation Sans"
REG
(cd "$work" && "$wine" regedit /S fonts.reg) >/dev/null 2>&1 </dev/null
"$server" -w
step "fresh Wine prefix"
mkdir "$work/Daten"
cp "$(dirname "$0")/../../resources/samples/kunden.csv" "$work/Daten/"
(cd "$work/Daten" && exec "$wine" "$program") >"$work/program.log" 2>&1 </dev/null &
app=$!

# The program's visible top-level windows, one id a line (Wine names their
# class after the executable).
windows() { xdotool search --onlyvisible --classname '^zeichenfluss\.exe$' 2>/dev/null || true; }
# Waits up to 30 s for a visible window of the program titled exactly NAME.
window() {
    local w
    for _ in $(seq 300); do
        for w in $(windows); do
            [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
        done
        kill -0 "$app" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# Waits up to 30 s until window W is gone or hidden.
gone() {
    for _ in $(seq 300); do
        windows | grep -qx "$1" || return 0
        sleep 0.1
    done
    return 1
}
# The size of the client area: Wine's X window for a managed top-level
# window is its client area, the frame belongs to openbox.
inner_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
# The window with openbox's frame, as a user sees it.
shot() {
    local frame
    frame=$(xwininfo -id "$1" -children | awk '/Parent window id/ { print $4 }')
    sleep 0.3  # Qt paints after mapping
    import -window "$frame" "$out/$2.png"
}
visible_count() { windows | wc -l; }
# Mapped and managed: in the window manager's normal state and viewable.
shown() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}
active() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{ print $5 }' | tr -d ','; }
# Active to the window manager and holding the X input focus, which Wine
# takes once it has made the window its foreground window.
is_active() { [ "$(active)" = "$(printf '0x%x' "$1")" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# Makes window W, named WHAT in messages, the active one, as a click on its
# title bar would, and waits until the window manager says it is: keys and
# clicks sent then reach it. Asks again each second, should a request come
# while the window manager is busy with another window.
activate() {
    local i
    until_true shown "$1" ||
        fail "$2 is not shown: $(xprop -id "$1" WM_STATE 2>&1 | tr '\n' ' ')$(xwininfo -id "$1" 2>&1 | grep 'Map State')"
    for i in $(seq 0 299); do
        is_active "$1" && return 0
        ((i % 10)) || xdotool windowactivate "$1" 2>/dev/null || true
        sleep 0.1
    done
    fail "$2 does not become the active window in 30 s (active: $(active), focus: $(xdotool getwindowfocus 2>&1))"
}
# Types KEYS into window W (WHAT in messages) once it is the active one.
press() {
    local w=$1 what=$2
    shift 2
    activate "$w" "$what"
    xdotool key --clearmodifiers "$@"
}
# Whether Wine tells the window manager to keep the window off the task bar,
# which it does where Windows shows no task bar button.
off_taskbar() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }

# 1. The splash alone, titled " ", its client area 568 x 288.
splash=$(window ' ') || fail "no splash"
[ "$(visible_count)" = 1 ] || fail "more than the splash shows at the start"
[ "$(inner_size "$splash")" = 568x288 ] || fail "splash $(inner_size "$splash") instead of 568x288"
off_taskbar "$splash" || fail "the splash has a task bar button"
shot "$splash" openscreen
step "splash alone, 568x288, no task bar button"

# 2. "Starten" has the focus: Space shows the main window and closes the splash.
press "$splash" "the splash" space
main=$(window 'Quellmark Zeichenfluss') ||
    fail "no main window after \"Starten\" ($(windows | grep -qx "$splash" && echo "the splash still shows" ||
        echo "the splash has gone"))"
gone "$splash" || fail "the splash still shows beside the main window"
[ "$(inner_size "$main")" = 678x605 ] || fail "main window $(inner_size "$main") instead of 678x605"
off_taskbar "$main" && fail "the main window has no task bar button"
shot "$main" mainform
step "main window, 678x605, with a task bar button"

# 3. The sample in the file list's first row, then the conversion button, at
# the places the Linux real-window test clicks; the success message comes up.
xdotool mousemove --window "$main" 340 137 click 1
sleep 0.3
shot "$main" mainform-picked
xdotool mousemove --window "$main" 556 476 click 1
box=$(window 'Zeichenfluss') || fail "no message after the conversion"
shot "$box" success
step "success message"
[ -f "$work/Daten/kunden-utf8.csv" ] || fail "no kunden-utf8.csv"
# Windows-1252 decoded, empty lines dropped, CR LF line ends.
expected=$(iconv -f WINDOWS-1252 -t UTF-8 "$work/Daten/kunden.csv" | sed 's/\r$//' | grep -v '^$' |
           sed 's/$/\r/' | od -An -tx1)
[ "$(od -An -tx1 <"$work/Daten/kunden-utf8.csv")" = "$expected" ] ||
    fail "kunden-utf8.csv differs from the sample through iconv"
step "kunden-utf8.csv as expected, $(wc -c <"$work/Daten/kunden-utf8.csv") bytes"
press "$box" "the success message" Return
gone "$box" || fail "the message does not close on Return"

# 4. "Information und Hilfe" opens the information window, 605 x 622; Return
# closes it.
xdotool mousemove --window "$main" 556 532 click 1
about=$(window 'Information & Hilfe') || fail "no information window"
[ "$(inner_size "$about")" = 605x622 ] || fail "information window $(inner_size "$about") instead of 605x622"
off_taskbar "$about" || fail "the information window has a task bar button"
shot "$about" frmabout
step "information window, 605x622, no task bar button"
press "$about" "the information window" Return
gone "$about" || fail "the information window does not close on Return"
step "information window closed"

# 5. "Programm beenden" ends the program with status 0.
activate "$main" "the main window"
xdotool mousemove --window "$main" 556 588 click 1
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program still runs after \"Programm beenden\""
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "status $status instead of 0"
step "ended with status 0"
echo "screenshots in $out"
