#!/usr/bin/env bash
# Qt 6 for 64-bit Windows (MinGW-w64, POSIX threads), built from Debian's own
# source package against Debian's host Qt, which supplies moc, rcc and uic.
#
#   tools/windows/build-qt.sh           build when missing, print the prefix
#   tools/windows/build-qt.sh --prefix  only print the prefix it would use
#
# The result goes into a cache outside every build folder, keyed by the Qt
# version and the configure flags, so that `make clean` keeps it and a
# changed flag builds a new one beside it. A second call costs nothing.
# The source comes through a private apt configuration (sources list, lists,
# cache) under the cache folder; the machine's apt setup is not touched.
# JOBS limits the parallel compile jobs (default: every core).
set -euo pipefail

QT_SOURCE_PACKAGE=qt6-base
QT_DEBIAN_VERSION=6.4.2+dfsg-10
QT_VERSION=6.4.2
# The .dsc names the checksums of the tarballs, so this one pins them all.
QT_DSC_SHA256=1b4b5c8610a553d4211fa81e268b1a3b0a6339ae5444fdb7e60d7616da651970
DEBIAN_MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
DEBIAN_KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
JOBS=${JOBS:-$(nproc)}

# Debian's source has the wintab headers removed: no tablet events. Without
# Direct2D the windows platform plugin does not link, so it stays. The
# project's pictures are PNG and JPEG.
CONFIGURE_FLAGS=(
    -release -shared -xplatform win32-g++ -qt-host-path /usr
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-openssl -no-zstd -no-pkg-config -no-vulkan
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-doubleconversion -qt-freetype -qt-harfbuzz
    -no-feature-sql -no-feature-network -no-feature-concurrent -no-feature-xml
    -no-feature-printsupport -no-feature-tabletevent
)
TARGET=x86_64-w64-mingw32

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/zeichenfluss
# The toolchain Qt is configured with; it stays in the result, since Qt's
# qt.toolchain.cmake names it.
toolchain="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $TARGET-gcc-posix)
set(CMAKE_CXX_COMPILER $TARGET-g++-posix)
set(CMAKE_RC_COMPILER $TARGET-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$TARGET)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
key=$(printf '%s\n' "$QT_DEBIAN_VERSION" "$toolchain" "${CONFIGURE_FLAGS[@]}" | sha256sum | cut -c1-12)
prefix=$cache_root/qt-$QT_VERSION-$key
stamp=$prefix/.zeichenfluss-complete

if [ "${1:-}" = --prefix ]; then
    echo "$prefix"
    exit 0
fi
if [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

# Standard output carries only the prefix, for callers that take it with
# $(...); everything else goes to standard error.
exec 3>&1 1>&2

# One build at a time per cache; a second caller waits and takes the result.
mkdir -p "$cache_root"
exec 4>"$cache_root/.lock-qt-$QT_VERSION-$key"
flock 4
if [ -f "$stamp" ]; then
    echo "$prefix" >&3
    exit 0
fi

for tool in apt-get dpkg-source cmake ninja "$TARGET-g++-posix" /usr/lib/qt6/libexec/moc; do
    command -v "$tool" >/dev/null || { echo "build-qt.sh: $tool is missing (make deps installs it)" >&2; exit 1; }
done

work=$cache_root/work-qt-$QT_VERSION-$key
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" \
         "$work/apt/prefs" "$work/src"
log() { printf '[build-qt %s] %s\n' "$(date +%T)" "$*" >&2; }
start=$(date +%s)

# Only the signed Sources index of bookworm main: apt checks its signature
# against Debian's archive key, and the files it lists by their checksums.
cat >"$work/apt/sources.list" <<EOF
deb-src [signed-by=$DEBIAN_KEYRING] $DEBIAN_MIRROR bookworm main
EOF
apt_private=(
    -o Dir::Etc::SourceList="$work/apt/sources.list"
    -o Dir::Etc::SourceParts="$work/apt/parts"
    -o Dir::Etc::Preferences=/dev/null
    -o Dir::Etc::PreferencesParts="$work/apt/prefs"
    -o Dir::State="$work/apt"
    -o Dir::State::Lists="$work/apt/lists"
    -o Dir::State::status=/var/lib/dpkg/status
    -o Dir::Cache="$work/apt/cache"
    -o Debug::NoLocking=1
    -o APT::Sandbox::User="$(id -un)"
)
log "fetching $QT_SOURCE_PACKAGE $QT_DEBIAN_VERSION"
apt-get "${apt_private[@]}" -qq update
(cd "$work/src" && apt-get "${apt_private[@]}" -q --download-only source "$QT_SOURCE_PACKAGE=$QT_DEBIAN_VERSION")
# apt has checked the files against the signed index; dpkg-source checks
# them against the .dsc (and its signature when debian-keyring is installed)
# and applies Debian's patches.
dsc=$(ls "$work"/src/*.dsc)
echo "$QT_DSC_SHA256  $dsc" | sha256sum --quiet -c - ||
    { echo "build-qt.sh: $dsc is not the pinned one" >&2; exit 1; }
(cd "$work/src" && dpkg-source -x "$dsc" qtbase) >"$work/extract.log" 2>&1 \
    || { cat "$work/extract.log" >&2; exit 1; }

mkdir -p "$prefix"
printf '%s\n' "$toolchain" >"$prefix/mingw-w64-qt.cmake"

log "configuring into $prefix"
mkdir -p "$work/build"
(cd "$work/build" && "$work/src/qtbase/configure" -prefix "$prefix" "${CONFIGURE_FLAGS[@]}" -- \
    -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-qt.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1 \
    || { tail -40 "$work/configure.log" >&2; echo "build-qt.sh: configure failed, see $work/configure.log" >&2; exit 1; }
configured=$(date +%s)
log "building with $JOBS jobs"
cmake --build "$work/build" --parallel "$JOBS" >"$work/build.log" 2>&1 \
    || { tail -40 "$work/build.log" >&2; echo "build-qt.sh: build failed, see $work/build.log" >&2; exit 1; }
built=$(date +%s)
cmake --install "$work/build" >"$work/install.log" 2>&1
# Kept beside the result: what it was built from and how.
cp "$dsc" "$prefix/"
cp "$work/src/qtbase/debian/copyright" "$prefix/debian-copyright"
cp "$work/src/qtbase/LICENSES/LGPL-3.0-only.txt" "$work/src/qtbase/LICENSES/GPL-2.0-only.txt" \
   "$work/src/qtbase/LICENSES/GPL-3.0-only.txt" "$prefix/" 2>/dev/null || true
printf '%s\n' "$QT_SOURCE_PACKAGE $QT_DEBIAN_VERSION" "${CONFIGURE_FLAGS[*]}" >"$prefix/build-flags.txt"
log "configure $((configured - start)) s (with the download), build $((built - configured)) s, $JOBS jobs"
rm -rf "$work"
touch "$stamp"
echo "$prefix" >&3
