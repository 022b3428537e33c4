#!/bin/sh
# Installs the Debian package that `make package` wrote with dpkg, runs
# both installed programs as a user would, removes the package again and
# checks that nothing of it is left. Needs root and dpkg, and changes the
# system's package database: `make test-package` runs it, CI with it. An
# installed zeichenfluss package is refused rather than replaced.
#   tests/package/install-package.sh BUILD_FOLDER
set -u
build=$1
if ! command -v dpkg >/dev/null; then
    echo "SKIPPED: no dpkg on this system"
    exit 0
fi
if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: installing a package needs root"
    exit 0
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/zeichenfluss_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAILED: $deb is missing (make package writes it)"; exit 1; }
if [ "$(dpkg-query -W -f='${db:Status-Status}' zeichenfluss 2>/dev/null)" = installed ]; then
    echo "FAILED: zeichenfluss is installed already; remove it first (dpkg -r zeichenfluss)"
    exit 1
fi
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package's files and the folders that do not exist before it comes.
dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "/", $6); sub(/\/$/, "", $6); print $6 }' |
    grep -v '^$' >"$work/paths"
while read -r path; do
    [ -e "$path" ] || echo "$path"
done <"$work/paths" >"$work/new"

if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then pass; else cat "$work/dpkg.log"; fail "dpkg -i"; fi

# The converter: its version, a file beside itself, the filter.
# Its first line in the GNU form, with the version as the program shows it
# (1.0.0.0 gives 1.00).
shown=$(echo "$version" | awk -F. '{ printf "%d.%02d", $1, $2 }')
out=$(/usr/bin/zeichenfluss-convert --version 2>&1 | head -n 1)
if [ "$out" = "zeichenfluss-convert (Zeichenfluss) $shown" ]; then pass; else fail "--version said: $out"; fi
printf 'M\374ller\r\n\r\nK\366ln' >"$work/kunden.csv" # Müller, Köln in Windows-1252
printf 'M\303\274ller\r\nK\303\266ln\r\n' >"$work/expected.csv"
out=$(cd "$work" && /usr/bin/zeichenfluss-convert kunden.csv 2>&1)
status=$?
if [ $status = 0 ] && [ "$out" = kunden-utf8.csv ] && cmp -s "$work/kunden-utf8.csv" "$work/expected.csv"; then
    pass
else
    fail "converting a file: status $status, said: $out"
fi
if /usr/bin/zeichenfluss-convert - <"$work/kunden.csv" | cmp -s - "$work/expected.csv"; then pass; else
    fail "the filter"
fi

# The window program without a display: it says so and exits with 1.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/zeichenfluss 2>&1 </dev/null)
status=$?
case $err in
"Zeichenfluss: Keine grafische Anzeige erreichbar"*) said=yes ;;
*) said=no ;;
esac
if [ $status = 1 ] && [ $said = yes ]; then pass; else
    fail "zeichenfluss without a display: status $status, said: $err"
fi

# Removed, nothing of it is left: no file, no folder it brought, no entry.
if dpkg -r zeichenfluss >"$work/dpkg.log" 2>&1; then pass; else cat "$work/dpkg.log"; fail "dpkg -r"; fi
left=""
while read -r path; do
    [ -e "$path" ] && left="$left $path"
done <"$work/new"
if [ -z "$left" ]; then pass; else fail "left behind:$left"; fi
status=$(dpkg-query -W -f='${db:Status-Status}' zeichenfluss 2>/dev/null)
if [ -z "$status" ] || [ "$status" = not-installed ]; then pass; else
    fail "dpkg still lists zeichenfluss as $status"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
