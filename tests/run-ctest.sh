#!/bin/sh
# Runs a build folder's tests with CTest: its progress on one line on a
# terminal; elsewhere (a log, CI) every line but the starts and the ends
# of passed and skipped tests. Failures come in full either way, skipped tests in
# CTest's closing list.
#   tests/run-ctest.sh BUILD_FOLDER [CTEST ARGUMENTS...]
set -eu
build=$1
shift
if [ -t 1 ]; then
    exec ctest --test-dir "$build" --progress --output-on-failure "$@"
fi
status=$(mktemp)
trap 'rm -f "$status"' EXIT
{ ctest --test-dir "$build" --output-on-failure "$@"; echo $? >"$status"; } |
    grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+:.*( Passed|\*\*\*Skipped) +[0-9.]+ sec$' || true
exit "$(cat "$status")"
