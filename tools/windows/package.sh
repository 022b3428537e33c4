#!/usr/bin/env bash
# The Windows program as a zip to unpack anywhere:
#
#   tools/windows/package.sh BUILD_DIR QT_PREFIX OUTPUT.zip
#
# Both programs, the DLLs they load (found by following the imports of every
# file taken, so nothing is missed and nothing extra comes along), the Qt
# plugins the windows need, and a licence file naming Qt's LGPL and the
# Debian source package Qt was built from.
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

{
    echo "Zeichenfluss $version for 64-bit Windows"
    echo
    echo "The Qt libraries and plugins in this folder (Qt6*.dll, platforms/, styles/,"
    echo "imageformats/) are Qt $(sed -n 's/^qt6-base \([^+]*\).*/\1/p' "$qt/build-flags.txt"),"
    echo "used under the GNU Lesser General Public License version 3 (below)."
    echo "They were built from the Debian source package"
    echo "$(head -1 "$qt/build-flags.txt") (bookworm main, https://deb.debian.org/debian),"
    echo "which holds their complete source; configure flags:"
    echo "  $(sed -n 2p "$qt/build-flags.txt")"
    echo
    echo "libstdc++-6.dll and libgcc_s_seh-1.dll are the runtime of GCC (MinGW-w64),"
    echo "GPL version 3 with the GCC Runtime Library Exception; libwinpthread-1.dll"
    echo "is MinGW-w64's thread library (MIT licence). Source: Debian's gcc-mingw-w64"
    echo "and mingw-w64 packages."
    echo
    echo "=============================================================================="
    cat "$qt/LGPL-3.0-only.txt"
    echo
    echo "=============================================================================="
    cat "$qt/GPL-3.0-only.txt"
} >"$dir/LICENSE-THIRD-PARTY.txt"

mkdir -p "$(dirname "$out")"
rm -f "$out"
(cd "$stage" && cmake -E tar cf "$out" --format=zip "$name")
echo "$out"
