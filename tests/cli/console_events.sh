#!/usr/bin/env bash
# The command-line converter on a Windows console (Wine on a terminal) when
# Ctrl+C comes at several moments of a large conversion: the
# temporary file is gone, the old target whole, and the message says what
# happened, umlauts right; once the new target has its name the conversion
# counts as done. Ctrl+C comes from a helper that starts the converter on
# its console and sends it once a file has reached a size.
# Usage: console_events.sh HELPER CONVERTER EMULATOR...
set -euo pipefail
command -v script >/dev/null || { echo "no script(1) for a terminal"; exit 77; }
helper=$1 converter=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A source of 800,000 lines with three umlauts each (Windows-1252), whose
# target holds three bytes more per line.
line=$'M\xfcller;Stra\xdfe 12;K\xf6ln;'$(printf '%060d' 0)$'\r'
lines=800000
yes "$line" | head -c $(( lines * (${#line} + 1) )) >kunden.csv || true
full=$(( lines * (${#line} + 4) ))
printf 'alt\r\n' >alt

printf -v run '%q ' "$@" "$helper"
message="zeichenfluss-convert: Die Umwandlung wurde durch Strg+C abgebrochen. Es bleibt keine unvollständige Zieldatei zurück."
status=0
fail() { echo "$row: $*"; status=1; }
# Each row: its name, the file whose size sets the moment, the size, and
# what the run must end in: "abgebrochen" (130, the message), "fertig", or
# "beides" where Ctrl+C and the rename race.
while read -r row file size outcome; do
    cp alt kunden-utf8.csv
    shown=$( (script -qec "stty cols 250; $run $file $size $(printf %q "$converter") kunden.csv" \
                  /dev/null </dev/null || true) |
            sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r')
    got=$(sed -n 's/^.*gesendet, Status \([0-9]*\)$/\1/p' <<<"$shown")
    left=$(find . -name '.zf*' | wc -l)
    [[ $left == 0 ]] || fail "$left temporary file(s) left"
    [[ $outcome == beides && $got == 0 ]] && outcome=fertig
    [[ $outcome == beides ]] && outcome=abgebrochen
    case $outcome in
    abgebrochen)
        [[ $got == 130 ]] || fail "status ${got:-none}, expected 130"
        cmp -s alt kunden-utf8.csv || fail "the old target was not kept whole"
        [[ $shown == *"$message"* ]] || fail "no message: $message"
        ;;
    fertig)
        [[ $got == 0 ]] || fail "status ${got:-none}, expected 0"
        [[ $(stat -c %s kunden-utf8.csv) == "$full" ]] || fail "the new target is not whole"
        [[ $shown == *$'\n'"kunden-utf8.csv"$'\n'* || $shown == "kunden-utf8.csv"$'\n'* ]] ||
            fail "the target's name was not printed"
        [[ $shown != *abgebrochen* ]] || fail "a message of an interruption that did not happen"
        ;;
    esac
    [[ $status == 0 ]] || { printf 'The console showed:\n%s\n' "$shown"; exit 1; }
done <<ROWS
temp-begun          .zf*.tmp         1                abgebrochen
temp-half-written   .zf*.tmp         $(( full / 2 ))  abgebrochen
temp-whole          .zf*.tmp         $full            beides
target-named        kunden-utf8.csv  $full            fertig
ROWS
exit $status
