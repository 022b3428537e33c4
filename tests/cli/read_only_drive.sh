#!/usr/bin/env bash
# The command-line converter on read-only drives under Wine, each a drive
# letter of a fresh prefix on a folder mounted read-only (a bind mount in a
# mount namespace of the test's own, with its own Wine server, which does
# the opens): the message, the status, the old target kept and no
# temporary file left. Wine reports writing there as "access denied"
# whatever the drive; only a drive of type CD (HKLM\Software\Wine\Drives)
# lets the program tell the write-protected medium from it.
# Usage: read_only_drive.sh CONVERTER WINE SAMPLE
set -euo pipefail
converter=$1 wine=$2 sample=$3
if [[ ${ZF_IN_NAMESPACE:-} != 1 ]]; then
    [[ $(id -u) == 0 ]] || { echo "needs root, for a read-only bind mount"; exit 77; }
    unshare -m --propagation private true 2>/dev/null || { echo "no mount namespace here"; exit 77; }
    exec env ZF_IN_NAMESPACE=1 unshare -m --propagation private bash "$0" "$@"
fi
server=$(dirname "$wine")/wineserver
[[ -x $server ]] || server=$(command -v wineserver)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES=mscoree,mshtml=
trap '"$server" -k 2>/dev/null || true; umount -l "$work"/drive-* 2>/dev/null || true; rm -rf "$work"' EXIT
"$wine" wineboot --init >/dev/null 2>&1 </dev/null

protected="kann nicht geschrieben werden, weil der Datenträger schreibgeschützt ist (etwa eine CD oder ein gesperrter USB-Stick). Kopieren Sie die Quelldatei auf einen beschreibbaren Datenträger und wandeln Sie sie dort um. Fehler 70: Zugriff verweigert"
# letter|drive type ("" for Wine's own choice)|what follows the target's name
cases=(
    "s|cdrom|$protected"
    "r||konnte nicht geschrieben werden. Fehler 70: Zugriff verweigert"
)
# Each drive made first: Wine's mount manager reads the drive types when it
# starts, after the server is restarted.
for case in "${cases[@]}"; do
    IFS='|' read -r letter type after <<<"$case"
    drive=$work/drive-$letter
    mkdir -p "$drive"
    cp "$sample" "$drive/kunden.csv"
    printf 'alt' >"$drive/kunden-utf8.csv"
    mount --bind "$drive" "$drive"
    mount -o remount,ro,bind "$drive"
    ln -sfn "$drive" "$WINEPREFIX/dosdevices/$letter:"
    if [[ -n $type ]]; then
        "$wine" reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /t REG_SZ /d "$type" /f \
            >/dev/null 2>&1 </dev/null
    fi
done
"$server" -k
"$server" -w

status=0
for case in "${cases[@]}"; do
    IFS='|' read -r letter type after <<<"$case"
    drive=$work/drive-$letter
    upper=${letter^^}
    code=0
    out=$("$wine" "$converter" "$upper:\\kunden.csv" 2>&1 </dev/null) || code=$?
    out=$(tr -d '\r' <<<"$out")
    want="zeichenfluss-convert: Die Zieldatei $upper:\\kunden-utf8.csv $after"
    left=$(cd "$drive" && ls -A | tr '\n' ' ')
    if [[ $code == 0 || $out != "$want" || $(cat "$drive/kunden-utf8.csv") != alt ||
          $left != "kunden-utf8.csv kunden.csv " ]] || ! cmp -s "$sample" "$drive/kunden.csv"; then
        echo "drive $upper: (type ${type:-as Wine picks}): status $code"
        echo "  output: $out"
        echo "  wanted: $want"
        echo "  files:  $left"
        status=1
    fi
done
exit $status
