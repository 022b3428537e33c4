#!/usr/bin/env bash
# The command-line converter copied alone into an empty folder (with a blank
# and "ß" in its name) of a fresh Wine prefix, without MinGW's or Qt's
# DLLs anywhere: it converts a file.
# Usage: copied_alone.sh CONVERTER WINE SAMPLE
set -euo pipefail
converter=$1 wine=$2 sample=$3
server=$(dirname "$wine")/wineserver
[[ -x $server ]] || server=$(command -v wineserver)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES=mscoree,mshtml=
trap '"$server" -k 2>/dev/null || true; rm -rf "$work"' EXIT
folder="$work/Große Tools"
mkdir -p "$folder"
cp "$converter" "$folder/zeichenfluss-convert.exe"
cp "$sample" "$folder/kunden.csv"
cd "$folder"
"$wine" wineboot --init >/dev/null 2>&1 </dev/null
status=0
out=$("$wine" zeichenfluss-convert.exe kunden.csv 2>&1 </dev/null) || status=$?
if [[ $status != 0 || $(tr -d '\r' <<<"$out") != kunden-utf8.csv || ! -s kunden-utf8.csv ]]; then
    echo "status $status, output: $out"
    ls -la
    exit 1
fi
