#!/usr/bin/env bash
# Drives the built program in a real X server under a real window manager
# as a new user would: the splash alone and centred, Enter on "Starten",
# Down in the file list, the conversion button, the success message, a
# click on the file and Down to the next, the question it raises, the
# information window, "Programm beenden" and Esc. On the way: the window
# types as the window manager sees them (normal windows, not dialogs of the
# program's group), the splash, the information window and the message
# boxes minimised by the window manager and back at once, the boxes owned by
# the main window, the Yes/No question without a close function and
# answered "Nein" by a close request and by Esc, a click on the main window
# that brings it in front of the information window, and the focus on the
# information window once the main window has closed. Under openbox also
# where the windows are placed on a small screen scaled by 1.25 and on a
# larger one. Keeps a screenshot of each window in OUT.
#
# Usage: real-window.sh PROGRAM OUT [openbox|xfwm4|metacity] [CLOSEREQUEST]
# CLOSEREQUEST: the helper that asks a window to close (closerequest.cpp);
# without it the close request is not tried.
# Exit 77 (skipped) without the X tools or the window manager.
set -euo pipefail

program=$1
out=$2
wm=${3:-openbox}
closerequest=${4:-}
needed=(Xvfb "$wm" xdotool xwininfo xprop import)
# xfwm4 keeps its settings behind D-Bus; metacity wants a session bus too.
[[ $wm == openbox ]] || needed+=(dbus-run-session)
for tool in "${needed[@]}"; do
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
case $wm in
openbox) openbox >"$work/wm.log" 2>&1 & ;;
xfwm4) dbus-run-session -- xfwm4 --compositor=off >"$work/wm.log" 2>&1 & ;;
metacity) dbus-run-session -- metacity >"$work/wm.log" 2>&1 & ;;
*) echo "unbekannter Fenstermanager $wm" >&2; exit 2 ;;
esac
pids+=($!)
# Polls for up to 10 s until "$@" holds; false if it never does.
until_true() {
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    return 1
}
# The window manager is ready once it has put up its check window.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
until_true wm_ready || fail "$wm startet nicht"

# The start folder holds one Windows-1252 export: "Straße;Müller", an empty
# line, "Köln;5 €".
mkdir "$work/Daten"
printf 'Stra\xdfe;M\xfcller\r\n\r\nK\xf6ln;5 \x80\r\n' >"$work/Daten/kunden.csv"
# And one with LF line ends only, which the program asks about.
printf 'a;\xe4\nb;\xf6\n' >"$work/Daten/lf-nur.csv"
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
visible() { [[ $(visible_count) == "$1" ]]; }
# True when the window's frame, as the window manager gives its extents,
# sits in the middle of the 1280 x 1024 screen, to a pixel.
centred() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
    [[ -n $extents ]] || extents="0 0 0 0"
    xwininfo -id "$1" | awk -v e="$extents" '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { split(e, f, " "); x -= f[1]; w += f[1] + f[2]; y -= f[3]; h += f[3] + f[4]
              dx = 2 * x + w - 1280; dy = 2 * y + h - 1024; exit !(dx * dx <= 4 && dy * dy <= 4) }'
}
inner_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
# A normal window to the window manager, transient for no other window.
normal_type() {
    [[ $(xprop -id "$1" _NET_WM_WINDOW_TYPE) == *"= _NET_WM_WINDOW_TYPE_NORMAL" ]] &&
        [[ $(xprop -id "$1" WM_TRANSIENT_FOR) == *"not found"* ]]
}
off_taskbar() { [[ $(xprop -id "$1" _NET_WM_STATE) == *_NET_WM_STATE_SKIP_TASKBAR* ]]; }
# On screen in its normal state (not minimised).
shown_normal() {
    xprop -id "$1" WM_STATE | grep -q 'window state: Normal' &&
        xwininfo -id "$1" | grep -q 'Map State: IsViewable'
}
# Placed by the window manager: on screen, at SIZE, centred.
placed() { shown_normal "$1" && [[ $(inner_size "$1") == "$2" ]] && centred "$1"; }
# Minimised by the window manager's request, the window must come back. The
# program puts it back before a poll could see it minimised, so only the
# half second the window manager takes to act is waited for.
comes_back() {
    xdotool windowminimize "$1"
    sleep 0.5
    until_true shown_normal "$1"
}
# The window ids from the bottom of the stack to the top.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
# True when window $1 lies above window $2.
above() {
    local order upper lower
    order=$(stacking)
    upper=$(printf '0x%x' "$1")
    lower=$(printf '0x%x' "$2")
    awk -v u="$upper" -v l="$lower" '{ for (i = 1; i <= NF; i++) { if ($i == u) pu = i; if ($i == l) pl = i } }
        END { exit !(pu && pl && pu > pl) }' <<<"$order"
}
active() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{ print $5 }' | tr -d ','; }
is_active() { [[ $(active) == "$(printf '0x%x' "$1")" ]]; }
# Makes window W, named WHAT in messages, the active one, as a click on its
# title bar would, and waits until the window manager says it is: keys
# typed then reach it. Asks again each second, should a request come while
# the window manager is busy with another window.
activate() {
    local i
    until_true shown_normal "$1" || fail "$2 ist nicht zu sehen: $(xprop -id "$1" WM_STATE 2>&1 | tr '\n' ' ')"
    for i in $(seq 0 99); do
        is_active "$1" && return 0
        ((i % 10)) || xdotool windowactivate "$1" 2>/dev/null || true
        sleep 0.1
    done
    fail "$2 wird in 10 s nicht das aktive Fenster (aktiv: $(active))"
}
# Types KEYS into window W (WHAT in messages) once it is the active one.
press() {
    local w=$1 what=$2
    shift 2
    activate "$w" "$what"
    xdotool key --clearmodifiers "$@"
}

# 1. The splash appears alone, without title text, at its size, a normal
# window off the task bar; minimised, it comes back.
splash=$(window ' ') || fail "kein Startfenster"
until_true placed "$splash" 568x288 || true
[[ $(visible_count) == 1 ]] || fail "beim Start ist nicht nur das Startfenster zu sehen"
[[ $(inner_size "$splash") == 568x288 ]] || fail "Startfenster $(inner_size "$splash") statt 568x288"
centred "$splash" || fail "das Startfenster steht nicht in der Mitte des Bildschirms"
normal_type "$splash" || fail "das Startfenster ist kein normales Fenster: $(xprop -id "$splash" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR)"
off_taskbar "$splash" || fail "das Startfenster steht in der Taskleiste"
import -window "$splash" "$out/openscreen.png"
comes_back "$splash" || fail "das minimierte Startfenster kommt nicht wieder"

# 2. "Starten" has the focus: Enter shows the main window and closes the splash.
press "$splash" "das Startfenster" Return
main=$(window 'Quellmark Zeichenfluss') || fail "kein Hauptfenster nach Enter auf \"Starten\""
until_true placed "$main" 678x605 || true
until_true visible 1 || true
[[ $(inner_size "$main") == 678x605 ]] || fail "Hauptfenster $(inner_size "$main") statt 678x605"
centred "$main" || fail "das Hauptfenster steht nicht in der Mitte des Bildschirms"
[[ $(visible_count) == 1 ]] || fail "das Startfenster ist noch zu sehen"
normal_type "$main" || fail "das Hauptfenster ist kein normales Fenster"
off_taskbar "$main" && fail "das Hauptfenster fehlt in der Taskleiste"
import -window "$main" "$out/mainform.png"

# The message box of the program titled NAME: owned by the main window, so
# that the window manager keeps it above that window.
owned_box() {
    local box
    box=$(window "$1") || return 1
    [[ $(xprop -id "$box" WM_TRANSIENT_FOR) == *"# $(printf '0x%x' "$main")" ]] || {
        echo "die Meldung gehört nicht zum Hauptfenster: $(xprop -id "$box" WM_TRANSIENT_FOR)" >&2
        return 1
    }
    echo "$box"
}
gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# True when the window offers the window manager no close function: Motif
# hints with functions, neither "all" (0x1) nor "close" (0x20) among them.
no_close_function() {
    local hints
    read -r -a hints < <(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ',')
    (( ${#hints[@]} >= 2 && (hints[0] & 1) && !(hints[1] & 0x21) ))
}

# 3. Nothing is selected at first; Down selects the first file, 4. the
# conversion button converts it; the success message comes up, owned by
# the main window; minimised, it comes back.
press "$main" "das Hauptfenster" Down
xdotool mousemove --window "$main" 556 476 click 1
box=$(owned_box 'Zeichenfluss') || fail "keine Meldung des Hauptfensters nach der Umwandlung"
until_true shown_normal "$box" || true
import -window "$box" "$out/success.png"
[[ -f $work/Daten/kunden-utf8.csv ]] || fail "kunden-utf8.csv fehlt: Pfeil nach unten wählt nicht die erste Datei"
[[ $(od -An -tx1 <"$work/Daten/kunden-utf8.csv") == "$expected" ]] ||
    fail "kunden-utf8.csv hat nicht die erwarteten Bytes"
comes_back "$box" || fail "die minimierte Meldung kommt nicht wieder"
press "$box" "die Meldung" Return
until_true visible 1 || fail "die Meldung schließt nicht mit Enter"

# 4b. A click on the first file and Down select the second, LF-only one;
# its question has no close function, and a close request (as Alt+F4 or
# the title bar's X give it) answers "Nein" as Esc does: no target.
question() {
    xdotool mousemove --window "$main" 340 137 click 1
    press "$main" "das Hauptfenster" Down
    xdotool mousemove --window "$main" 556 476 click 1
    owned_box 'Zeichenfluss'
}
box=$(question) || fail "keine Frage zur Datei mit LF-Zeilenenden"
until_true shown_normal "$box" || true
import -window "$box" "$out/question.png"
no_close_function "$box" ||
    fail "die Frage bietet dem Fenstermanager Schließen an: $(xprop -id "$box" _MOTIF_WM_HINTS)"
comes_back "$box" || fail "die minimierte Frage kommt nicht wieder"
if [[ -n $closerequest ]]; then
    "$closerequest" "$box" || fail "closerequest scheitert"
    until_true gone "$box" || fail "die Frage bleibt nach der Bitte ums Schließen offen"
    [[ ! -e $work/Daten/lf-nur-utf8.csv ]] || fail "Schließen der Frage hat umgewandelt"
    box=$(question) || fail "das Hauptfenster reagiert nach der geschlossenen Frage nicht"
fi
press "$box" "die Frage" Escape
until_true gone "$box" || fail "Esc schließt die Frage nicht"
until_true visible 1 || fail "nach der Frage ist nicht nur das Hauptfenster zu sehen"
[[ ! -e $work/Daten/lf-nur-utf8.csv ]] || fail "Esc auf die Frage hat umgewandelt"

# 5. "Information und Hilfe" opens the information window over the main
# window, centred, a normal window off the task bar; minimised, it comes back.
xdotool mousemove --window "$main" 556 528 click 1
about=$(window 'Information & Hilfe') || fail "kein Informationsfenster"
until_true placed "$about" 605x622 || true
[[ $(inner_size "$about") == 605x622 ]] || fail "Informationsfenster $(inner_size "$about") statt 605x622"
centred "$about" || fail "das Informationsfenster steht nicht in der Mitte des Bildschirms"
normal_type "$about" || fail "das Informationsfenster ist kein normales Fenster: $(xprop -id "$about" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR)"
off_taskbar "$about" || fail "das Informationsfenster steht in der Taskleiste"
above "$about" "$main" || fail "das Informationsfenster liegt nicht über dem Hauptfenster"
import -window "$about" "$out/frmabout.png"
comes_back "$about" || fail "das minimierte Informationsfenster kommt nicht wieder"

# 6. A click on the main window, on its left edge beside the information
# window, brings it in front.
xdotool mousemove --window "$main" 10 300 click 1
until_true above "$main" "$about" || fail "ein Klick bringt das Hauptfenster nicht vor das Informationsfenster ($(stacking))"
import -window root "$out/main-in-front.png"

# 7. "Programm beenden" closes the main window; the information window gets
# the focus, so that Esc, typed into whatever has the focus, closes it and
# ends the process with status 0.
xdotool mousemove --window "$main" 556 588 click 1
until_true visible 1 || fail "das Hauptfenster ist nach \"Programm beenden\" noch zu sehen"
kill -0 "$app" 2>/dev/null || fail "das Programm endet mit dem Hauptfenster, das Informationsfenster ist noch offen"
until_true is_active "$about" ||
    fail "das Informationsfenster hat nach \"Programm beenden\" nicht den Fokus ($(active))"
xdotool key --clearmodifiers Escape
ended() { ! kill -0 "$app" 2>/dev/null; }
until_true ended || fail "das Programm läuft nach Esc im Informationsfenster weiter"
status=0
wait "$app" || status=$?
[[ $status == 0 ]] || fail "Rückgabewert $status statt 0"

# 8. Placement on a screen of SIZE (WxH) scaled by 1.25, under openbox: a
# window's frame is centred along each side where it fits the screen and
# starts at the screen's edge where it does not, so that its title bar and
# close button stay on the screen; the client areas keep their sizes.
# Frame edges as left top width height.
frame_of() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
    [[ -n $extents ]] || extents="0 0 0 0"
    xwininfo -id "$1" | awk -v e="$extents" '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { split(e, f, " "); print x - f[1], y - f[3], w + f[1] + f[2], h + f[3] + f[4] }'
}
# Along one side: START and LENGTH of the frame on a screen of SCREEN.
side_placed() {
    local start=$1 length=$2 screen=$3
    if ((length > screen)); then ((start == 0)); else ((d = 2 * start + length - screen, d * d <= 4)); fi
}
placed_on() {
    local left top width height
    read -r left top width height < <(frame_of "$1")
    side_placed "$left" "$width" "$2" && side_placed "$top" "$height" "$3"
}
placement() {
    local size=$1 sw=${1%x*} sh=${1#*x} name w
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "${size}x24" -dpi 96 -nolisten tcp >"$work/xvfb-$size.log" 2>&1 &
    pids+=($!)
    read -r -t 20 number <&"$fd" || fail "Xvfb für $size startet nicht"
    export DISPLAY=:$number
    openbox >"$work/wm-$size.log" 2>&1 &
    pids+=($!)
    until_true wm_ready || fail "openbox startet auf $size nicht"
    (cd "$work/Daten" && QT_SCALE_FACTOR=1.25 exec "$program") >"$work/program.log" 2>&1 &
    app=$!
    pids+=($app)
    for name in ' ' 'Quellmark Zeichenfluss' 'Information & Hilfe'; do
        w=$(window "$name") || fail "kein Fenster \"$name\" auf $size"
        until_true placed_on "$w" "$sw" "$sh" ||
            fail "\"$name\" steht auf $size bei $(frame_of "$w") (links oben breit hoch)"
        import -window root "$out/placed-$size-$(tr -c 'A-Za-z\n' _ <<<"$name").png"
        case $name in
        ' ') press "$w" "das Startfenster auf $size" Return ;;
        # From the file list, Tab five times reaches "Information und Hilfe".
        'Quellmark Zeichenfluss')
            press "$w" "das Hauptfenster auf $size" Tab Tab Tab Tab Tab space ;;
        esac
    done
    kill "$app"
    wait "$app" 2>/dev/null || true
}
if [[ $wm == openbox ]]; then
    placement 1366x768
    placement 1600x1000
fi
echo "Alles wie erwartet unter $wm; Bildschirmfotos in $out"
