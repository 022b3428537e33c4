#!/usr/bin/env bash
# The Windows zip as a user unpacks it: both programs, the command-line
# converter needing no DLL but Windows' own, the German read-me, the
# program's licence and the third-party licences complete, each in CR LF,
# the sample in its subfolder, and nothing at the top that the program's
# file list (*.csv, *.txt) would offer when it starts in its folder.
# Usage: tests/package/check-windows-zip.sh ZIP
set -euo pipefail
zip=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
status=0
fail() { echo "check-windows-zip: $*"; status=1; }

for file in zeichenfluss.exe zeichenfluss-convert.exe platforms/qwindows.dll \
            Dokumente/LIESMICH.txt Dokumente/LIZENZ.txt Dokumente/LIZENZEN-DRITTER.txt \
            Beispiel/kunden.csv; do
    [ -s "$dir/$file" ] || fail "$file is missing"
done
offered=$(find "$dir" -maxdepth 1 -type f \( -iname '*.csv' -o -iname '*.txt' \) -printf '%f ')
[ -z "$offered" ] || fail "the program's folder offers $offered"

# The converter runs copied alone: it imports only Windows' own DLLs.
imports=$(x86_64-w64-mingw32-objdump -p "$dir/zeichenfluss-convert.exe" |
          sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
for dll in $imports; do
    case $dll in kernel32.dll | advapi32.dll | msvcrt.dll | shell32.dll | user32.dll) ;;
    *) fail "zeichenfluss-convert.exe needs $dll" ;;
    esac
done

for doc in "$dir"/Dokumente/*.txt; do
    name=Dokumente/$(basename "$doc")
    # Every line ends in CR LF, the last one too.
    if LC_ALL=C grep -q $'[^\r]$\|^$' "$doc" || [ "$(tail -c 2 "$doc" | od -An -tx1 | tr -d ' ')" != 0d0a ]; then
        fail "$name has line ends other than CR LF"
    fi
    [ "$(head -c 3 "$doc" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$name has no UTF-8 byte-order mark"
done
want() { # FILE TEXT...: each TEXT occurs in FILE
    local file=$1
    shift
    for text in "$@"; do
        grep -qF -- "$text" "$dir/$file" || fail "$file lacks \"$text\""
    done
}
want Dokumente/LIESMICH.txt "Kopieren Sie den ganzen Ordner" "zeichenfluss-convert" \
     "Im Ordner Beispiel" "kunden-utf8.csv" "UTF-8 ohne BOM"
want Dokumente/LIZENZ.txt "kostenlos zur" "Haftung"
want Dokumente/LIZENZEN-DRITTER.txt "GNU LESSER GENERAL PUBLIC LICENSE" \
     "GNU GENERAL PUBLIC LICENSE" "https://deb.debian.org/debian" "qt6-base" \
     "GCC RUNTIME LIBRARY EXCEPTION" "2. No Weakening of GCC Copyleft." \
     "mingw-w64 project" "Permission is hereby granted, free of charge" "Lockless Inc."
exit $status
