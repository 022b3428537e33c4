#!/usr/bin/env bash
# Runs a Qt test on the xcb platform in an X server of its own, so that
# window-system events take the way they take on a desktop.
#
#   in-xvfb.sh TEST [ARGUMENTS...]     Exit 77 (skipped) without Xvfb.
set -euo pipefail

command -v Xvfb >/dev/null || { echo "Xvfb is missing: skipped"; exit 77; }
work=$(mktemp -d)
xvfb=
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf -- "$work"
}
trap cleanup EXIT

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 number <&"$fd" || { echo "Xvfb does not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
unset WAYLAND_DISPLAY QT_SCALE_FACTOR
DISPLAY=:$number QT_QPA_PLATFORM=xcb "$@"
