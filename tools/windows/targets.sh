#!/usr/bin/env bash
# The steps of the Makefile's Windows targets, run from the source folder:
#
#   tools/windows/targets.sh ctest FOLDER [CTEST ARGUMENTS...]
#       the build folder's tests under Wine (test-windows)
#   tools/windows/targets.sh test-gui
#       the whole program built against Qt for Windows, its tests under
#       Wine, the zip made and tried (test-windows-gui)
#   tools/windows/targets.sh package
#       the program built, the zip made and checked (package-windows)
#   tools/windows/targets.sh try
#       the zip made before started with real windows (try-windows)
#
# JOBS, BUILD, WINDOWS and WINDOWS_GUI are the Makefile's: the parallel
# jobs, the native build folder (where the zip lands), the Windows build
# folders of the core and of the whole program.
set -uo pipefail
JOBS=${JOBS:-$(nproc)}
BUILD=${BUILD:-build}
WINDOWS=${WINDOWS:-build-windows}
WINDOWS_GUI=${WINDOWS_GUI:-build-windows-gui}

# wine_ctest FOLDER [CTEST ARGUMENTS]: the build folder's tests run under
# Wine in the folder's own Wine prefix, CTest's status left in the shell
# variable status. A Wine server kept running with its services started
# beforehand lets each test start in a fraction of a second instead of
# waiting for the services to wind down. No test runs twice: one that
# fails under Wine is a failure.
wine_ctest() {
    export WINEPREFIX="$PWD/$1/wineprefix" LANG=C.UTF-8 WINEDEBUG=-all \
           WINEDLLOVERRIDES=mscoree,mshtml=
    wine=$(command -v wine || echo /usr/lib/wine/wine64)
    server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    "$server" -p && "$wine" wineboot >/dev/null 2>&1 </dev/null
    ctest --test-dir "$1" --output-on-failure -j "$JOBS" "${@:2}"
    status=$?; "$server" -k
}

# The whole program for Windows against Qt for Windows, built once into a
# cache outside the build folders (build-qt.sh); qt is its prefix.
gui_build() {
    qt=$(JOBS=$JOBS tools/windows/build-qt.sh) || exit 1
    export ZF_QT_WINDOWS="$qt"
    cmake --preset windows-gui && cmake --build "$WINDOWS_GUI" -j "$JOBS" || exit 1
}

zip_path() {
    echo "$BUILD/zeichenfluss-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINDOWS_GUI/CMakeCache.txt")-win64.zip"
}

# The zip made (package.sh) and its contents checked.
package() {
    tools/windows/package.sh "$WINDOWS_GUI" "$qt" "$(zip_path)" &&
        tests/package/check-windows-zip.sh "$(zip_path)"
}

# The zip unpacked and started under Wine with real windows; screenshots in
# the core's build folder.
try() {
    tools/windows/try-window.sh "$(zip_path)" "$WINDOWS/screenshots"
}

case ${1:-} in
ctest)
    shift
    wine_ctest "$@"
    exit "$status"
    ;;
test-gui)
    gui_build
    wine_ctest "$WINDOWS_GUI" --timeout 120
    [ "$status" = 0 ] || exit "$status"
    package && try
    ;;
package)
    gui_build
    package
    ;;
try) try ;;
*)
    echo "usage: tools/windows/targets.sh ctest FOLDER [CTEST ARGUMENTS...] | test-gui | package | try" >&2
    exit 2
    ;;
esac
