#!/usr/bin/env bash
# The command-line converter on a console: Wine gives a program started on a
# terminal a console, which shows the program's bytes in the console's output
# code page. Umlauts reach the terminal right only when the converter set
# that to UTF-8; the file name comes through the wide command line.
# The terminal is made wide enough that no message wraps.
# Usage: console_umlauts.sh COMMAND... (the converter under its emulator)
set -euo pipefail
command -v script >/dev/null || { echo "no script(1) for a terminal"; exit 77; }
printf -v run '%q ' "$@"
# The console's cursor moves stand in for blanks; the rest is dropped.
shown=$( (script -qec "stty cols 250; $run --help; $run Kündenliste.csv" /dev/null </dev/null || true) |
        sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r')
status=0
for want in "lässt leere Zeilen weg" "wird übersprungen" "Rückgabewert:" \
            "Kündenliste.csv konnte nicht umgewandelt werden. Fehler 53: Datei nicht gefunden"; do
    if [[ $shown != *"$want"* ]]; then
        echo "not on the console: $want"
        status=1
    fi
done
[[ $status == 0 ]] || printf 'The console showed:\n%s\n' "$shown"
exit $status
