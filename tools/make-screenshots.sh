#!/bin/sh
# Renders the three windows into docs/screenshots/ for the documentation, from the
# real windows on Qt's offscreen platform. Run after any change to a window:
#   tools/make-screenshots.sh [BUILD-FOLDER]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target zf-screenshots

# The main window lists the folder it starts in: give it the sample.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/resources/samples/kunden.csv" "$work/"
mkdir -p "$root/docs/screenshots"
cd "$work"
QT_QPA_PLATFORM=offscreen "$build/bin/zf-screenshots" "$root/docs/screenshots"
