#!/bin/sh
# Checks the Debian package that `make package` wrote, without installing
# it: what it holds (a table of paths and modes), lintian, the desktop entry
# and the AppStream data as their validators read them, the changelog's
# version and the screenshots the AppStream data names.
#   tests/package/check-package.sh BUILD_FOLDER
set -u
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/zeichenfluss_${version}_$(dpkg --print-architecture).deb
passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }

# A PNG's WIDTHxHEIGHT, from its header (bytes 16 to 23, big-endian);
# nothing for a missing file.
png_size() {
    od -An -tu1 -j16 -N8 "$1" 2>/dev/null |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}

[ -f "$deb" ] || { echo "FAILED: $deb is missing (make package writes it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $1, $6 }' | sort -k2 >"$work/files"

# Every file of the package, with its mode: nothing missing, nothing else.
hicolor=usr/share/icons/hicolor
cat <<TABLE | sort -k2 >"$work/expected"
-rwxr-xr-x usr/bin/zeichenfluss
-rwxr-xr-x usr/bin/zeichenfluss-convert
-rw-r--r-- usr/share/man/man1/zeichenfluss.1.gz
-rw-r--r-- usr/share/man/man1/zeichenfluss-convert.1.gz
-rw-r--r-- usr/share/doc/zeichenfluss/copyright
-rw-r--r-- usr/share/doc/zeichenfluss/changelog.gz
-rw-r--r-- usr/share/applications/zeichenfluss.desktop
-rw-r--r-- usr/share/metainfo/example.talvena.zeichenfluss.metainfo.xml
-rw-r--r-- usr/share/lintian/overrides/zeichenfluss
-rw-r--r-- $hicolor/16x16/apps/zeichenfluss.png
-rw-r--r-- $hicolor/32x32/apps/zeichenfluss.png
-rw-r--r-- $hicolor/48x48/apps/zeichenfluss.png
-rw-r--r-- $hicolor/64x64/apps/zeichenfluss.png
-rw-r--r-- $hicolor/128x128/apps/zeichenfluss.png
-rw-r--r-- $hicolor/256x256/apps/zeichenfluss.png
-rw-r--r-- $hicolor/scalable/apps/zeichenfluss.svg
TABLE
while read -r mode path; do
    got=$(awk -v p="$path" '$2 == p { print $1 }' "$work/files")
    if [ "$got" = "$mode" ]; then pass; else fail "$path: ${got:-missing} (wanted $mode)"; fi
done <"$work/expected"
awk '{ print $2 }' "$work/expected" | sort >"$work/wanted"
awk '{ print $2 }' "$work/files" | sort | comm -23 - "$work/wanted" >"$work/extra"
if [ -s "$work/extra" ]; then fail "files no one asked for: $(tr '\n' ' ' <"$work/extra")"; else pass; fi

# Each PNG icon as large as its folder says.
for size in 16 32 48 64 128 256; do
    png=$work/root/$hicolor/${size}x${size}/apps/zeichenfluss.png
    dims=$(png_size "$png")
    if [ "$dims" = "${size}x${size}" ]; then pass; else fail "icon ${size}x${size} is $dims"; fi
done

# lintian: no error, no warning, and no information tag that is neither
# fixed nor overridden.
lintian --info --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
if grep -E '^[EWI]:' "$work/lintian"; then fail "lintian reports the tags above"; else pass; fi

desktop=$work/root/usr/share/applications/zeichenfluss.desktop
if desktop-file-validate "$desktop"; then pass; else fail "desktop-file-validate"; fi
for word in CSV UTF-8 Umlaute Zeichensatz encoding CRM Import; do
    if grep '^Keywords=' "$desktop" | tr '=;' '\n\n' | grep -qx -- "$word"; then pass; else
        fail "the desktop entry's Keywords lack $word"
    fi
done
metainfo=$work/root/usr/share/metainfo/example.talvena.zeichenfluss.metainfo.xml
if appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1; then pass; else
    cat "$work/appstream"
    fail "appstreamcli validate --no-net"
fi

# The AppStream screenshots are those of docs/using.md, at their sizes.
sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([a-z]*\.png\)</image>.*|\3 \1x\2|p' \
    "$metainfo" >"$work/shots"
[ "$(wc -l <"$work/shots")" -ge 1 ] || fail "the AppStream data names no screenshot"
while read -r name dims; do
    shot=$root/docs/screenshots/$name
    real=$(png_size "$shot")
    if [ "$real" = "$dims" ] && grep -q "screenshots/$name" "$root/docs/using.md"; then pass; else
        fail "screenshot $name: $dims in the AppStream data, ${real:-no file} in docs/screenshots"
    fi
done <"$work/shots"

# The changelog's latest entry is this version.
top=$(gzip -dc "$work/root/usr/share/doc/zeichenfluss/changelog.gz" | sed -n '1s/^zeichenfluss (\([^)]*\)).*/\1/p')
if [ "$top" = "$version" ]; then pass; else fail "changelog.gz starts with ${top:-no entry}, not $version"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
