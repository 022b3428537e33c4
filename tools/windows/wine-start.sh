#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, as CTest's emulator:
#   tools/windows/wine-start.sh WINE PROGRAM [ARGUMENTS...]
# While many programs start at once, Wine now and then fails to create the
# process at all: it ends with a failing status before the program has
# written a byte. Only then is it started again, twice at most. Every test
# program writes before it can fail, so a program that ran keeps its
# status and its output: no test runs twice.
set -u
wine=$1
shift
# On a terminal (a console test) the program's output must reach it as it is.
if [ -t 0 ] || [ -t 1 ] || [ -t 2 ]; then
    exec "$wine" "$@"
fi
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2 3; do
    "$wine" "$@" >"$out" 2>"$err"
    status=$?
    if [ "$status" = 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$try" = 3 ]; then
        break
    fi
    sleep 0.2
done
cat "$out"
cat "$err" >&2
exit "$status"
