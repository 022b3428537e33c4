#!/usr/bin/env bash
# The Windows program as a zip to unpack anywhere:
#
#   tools/windows/package.sh BUILD_DIR QT_PREFIX OUTPUT.zip
#
# Both programs, the DLLs they load (found by following the imports of every
# file taken, so nothing is missed and nothing extra comes along), the Qt
# plugins the windows need; in Dokumente\ a German read-me, the program's
# licence and the complete licences of what comes with it (Qt's LGPL with
# the Debian source package Qt was built from, GCC's runtime exception, the
# MinGW-w64 thread library's notice), in CR LF; in Beispiel\ a sample. The
# documents lie in a subfolder so that the program, started in its folder,
# offers none of them to convert.
set -euo pipefail

build=$(realpath "$1")
qt=$(realpath "$2")
out=$(realpath -m "$3")
target=x86_64-w64-mingw32
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=zeichenfluss-$version-win64

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir"

# Where the DLLs come from: Qt's, then MinGW's runtime.
search=("$qt/bin" "$(dirname "$("$target-g++-posix" -print-file-name=libstdc++-6.dll)")"
        "$(dirname "$("$target-g++-posix" -print-file-name=libwinpthread-1.dll)")")

cp "$build/bin/zeichenfluss.exe" "$build/bin/zeichenfluss-convert.exe" "$dir/"
# The platform plugin is loaded at start; the style and the picture formats
# the windows use (PNG is built into Qt6Gui).
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll \
              imageformats/qjpeg.dll imageformats/qico.dll; do
    if [ -f "$qt/plugins/$plugin" ]; then
        mkdir -p "$dir/$(dirname "$plugin")"
        cp "$qt/plugins/$plugin" "$dir/$plugin"
    elif [ "$plugin" = platforms/qwindows.dll ]; then
        echo "package.sh: $qt/plugins/$plugin is missing" >&2
        exit 1
    fi
done

# Windows' own DLLs: the API sets and what Wine has built in under the
# same names. Any other import must be found in the search folders.
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
windows_own() {
    case "${1,,}" in api-ms-win-*) return 0 ;; esac
    [ -n "$(find "$wine_dlls" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)" ]
}

# Every DLL named by an import, and the DLLs those name in turn.
queue=$(find "$dir" -iname '*.exe' -o -iname '*.dll')
seen=" "
while [ -n "$queue" ]; do
    next=""
    for file in $queue; do
        for dll in $("$target-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
            case "$seen" in *" ${dll,,} "*) continue ;; esac
            seen="$seen${dll,,} "
            found=""
            for folder in "${search[@]}"; do
                if [ -f "$folder/$dll" ]; then
                    cp "$folder/$dll" "$dir/$dll"
                    next="$next $dir/$dll"
                    found=yes
                    break
                fi
            done
            if [ -z "$found" ] && ! windows_own "$dll"; then
                echo "package.sh: $(basename "$file") needs $dll, which is neither found nor Windows' own" >&2
                exit 1
            fi
        done
    done
    queue=$next
done

# Without symbols: MinGW's C++ runtime alone carries 20 MB of them.
find "$dir" -iname '*.exe' -o -iname '*.dll' | xargs "$target-strip" --strip-unneeded

# The documents: UTF-8 with a byte-order mark, which every Notepad reads as
# such, and CR LF line ends.
docs=$dir/Dokumente
mkdir -p "$docs" "$dir/Beispiel"
windows_text() { printf '\xef\xbb\xbf'; sed 's/\r$//; s/$/\r/'; }
here=$(dirname "$(realpath "$0")")
source_dir=$(realpath "$here/../..")
# The version as the program shows it, "1.00".
IFS=. read -r major minor _ <<<"$version"
shown=$(printf '%d.%02d' "$major" "$minor")
sed "s/@VERSION@/$shown/" "$here/LIESMICH.txt" | windows_text >"$docs/LIESMICH.txt"
# The licence paragraph of the program's copyright file, unindented.
{
    echo "Zeichenfluss $version, Copyright (C) 2026 Talvena Software GmbH"
    echo
    awk '/^License: Talvena-kostenlos$/ && getline > 0 && /^ / { on = 1 }
         on && !/^ / { exit }
         on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$source_dir/docs/copyright"
} | windows_text >"$docs/LIZENZ.txt"
if ! grep -q 'kostenlos' "$docs/LIZENZ.txt"; then
    echo "package.sh: no licence text in docs/copyright" >&2
    exit 1
fi

# Texts of Debian's copyright files: a licence paragraph (indented, "."
# for an empty line) and the exception, each as it stands.
paragraph() {
    awk -v name="$1" '$0 == "License: " name { getline; if (/^ /) on = 1 }
                      on && !/^ / { exit }
                      on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$2"
}
mingw_copyright=/usr/share/doc/mingw-w64-x86-64-dev/copyright
gcc_copyright=/usr/share/doc/gcc-mingw-w64-base/copyright
expat=$(paragraph expat "$mingw_copyright")
lockless=$(awk '$0 == "License: BSD-3-clause-Lockless" { on = 1; next }
                on && !/^ / { exit }
                on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$mingw_copyright")
exception=$(sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/^requirements of the license of GCC\.$/p' \
                "$gcc_copyright")
for text in expat lockless exception; do
    if [ -z "${!text}" ]; then
        echo "package.sh: the $text text is missing from $mingw_copyright or $gcc_copyright" >&2
        exit 1
    fi
done
rule="=============================================================================="
{
    echo "Zeichenfluss $version für Windows (64 Bit): Lizenzen der mitgelieferten"
    echo "Bibliotheken"
    echo
    echo "The Qt libraries and plugins in this folder (Qt6*.dll, platforms/, styles/,"
    echo "imageformats/) are Qt $(sed -n 's/^qt6-base \([^+]*\).*/\1/p' "$qt/build-flags.txt"),"
    echo "used under the GNU Lesser General Public License version 3 (below)."
    echo "They were built from the Debian source package"
    echo "$(head -1 "$qt/build-flags.txt") (bookworm main, https://deb.debian.org/debian),"
    echo "which holds their complete source; configure flags:"
    echo "  $(sed -n 2p "$qt/build-flags.txt")"
    echo
    echo "libstdc++-6.dll and libgcc_s_seh-1.dll, and the parts of them linked into"
    echo "zeichenfluss-convert.exe, are the runtime of GCC (MinGW-w64): GPL version 3"
    echo "(below) with the GCC Runtime Library Exception version 3.1 (below)."
    echo "libwinpthread-1.dll, and its parts in zeichenfluss-convert.exe, is MinGW-w64's"
    echo "thread library (winpthreads), under the notices below. Source: Debian's"
    echo "gcc-mingw-w64 and mingw-w64 source packages (bookworm main,"
    echo "https://deb.debian.org/debian)."
    echo
    echo "$rule"
    echo "MinGW-w64 winpthreads"
    echo
    echo "Copyright (c) 2011-2016 mingw-w64 project"
    echo
    echo "$expat"
    echo
    echo "pthread.h and pthread_compat.h: Copyright (c) 2010 Lockless Inc."
    echo
    echo "$lockless"
    echo
    echo "$rule"
    echo "$exception"
    echo
    echo "$rule"
    cat "$qt/LGPL-3.0-only.txt"
    echo
    echo "$rule"
    cat "$qt/GPL-3.0-only.txt"
} | windows_text >"$docs/LIZENZEN-DRITTER.txt"

cp "$source_dir/resources/samples/kunden.csv" "$dir/Beispiel/kunden.csv"

mkdir -p "$(dirname "$out")"
rm -f "$out"
(cd "$stage" && cmake -E tar cf "$out" --format=zip "$name")
echo "$out"
