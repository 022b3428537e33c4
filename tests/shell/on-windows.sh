#!/usr/bin/env bash
# Runs tst_onwindows under Wine with Qt's windows platform plugin, in a Wine
# prefix of its own (made once for the build folder), whose system colours
# the test may change, in which the drive letter Q: stands for a folder
# that does not exist and L: for a disk whose label the test may change, and
# in an X server of its own with openbox.
#
#   on-windows.sh WINE-QT WINESERVER TEST WORK     Exit 77 (skipped) without the X tools.
set -euo pipefail

# Away from the machine's FUSE mounts, as root.
. "$(dirname "$0")/../../tools/windows/own-mounts.sh"

wine_qt=$1
server=$2
test=$3
work=$4
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done
mkdir -p "$work"
export WINEPREFIX=$work/prefix
pids=()
cleanup() {
    "$server" -k 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine_qt" wineboot --init >/dev/null 2>&1 </dev/null
    "$server" -w
fi
# Q: for a folder that is not there, as a drive without a medium.
missing=$work/no-medium
rm -rf -- "$missing"
ln -sfn "$missing" "$WINEPREFIX/dosdevices/q:"
# L: for a disk labelled ALT (Wine reads the label from .windows-label).
labelled=$work/labelled
rm -rf -- "$labelled"
mkdir -p "$labelled"
printf 'ALT\n' >"$labelled/.windows-label"
ln -sfn "$labelled" "$WINEPREFIX/dosdevices/l:"

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&"$fd" || { echo "Xvfb does not start" >&2; exit 1; }
export DISPLAY=:$number
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# The test's windows want a window manager that gives them the focus: it is
# ready once it has put up its check window.
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "openbox does not start: no _NET_SUPPORTING_WM_CHECK on the root window in 30 s" >&2; exit 1; }

# The server kept running with its services started, the mount manager
# among them: the test's first look at the drives then does not wait for
# them to start (a label read takes at most 2 s before it counts as missing).
"$server" -p
"$wine_qt" wineboot >/dev/null 2>&1 </dev/null

export QT_QPA_PLATFORM=windows ZF_TEST_UNREACHABLE_DRIVE=Q: ZF_TEST_LABELLED_DRIVE=L:
"$wine_qt" "$test"
