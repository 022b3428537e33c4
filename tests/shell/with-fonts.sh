#!/bin/sh
# Runs a command with no fonts but those of the named Debian packages, through
# a fontconfig configuration of its own that offers their files alone (a
# folder they share with other packages' fonts is not offered whole):
#   tests/shell/with-fonts.sh "PACKAGE..." COMMAND [ARGUMENT...]
set -eu
packages=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fonts"
for p in $packages; do
    files=$(dpkg-query -L "$p" 2>/dev/null | grep -E '\.(ttf|otf)$') ||
        { echo "with-fonts.sh: the font package $p is not installed" >&2; exit 1; }
    for f in $files; do ln -s "$f" "$work/fonts/"; done
done
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$work/fonts</dir>
  <cachedir>$work/cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"
"$@"
