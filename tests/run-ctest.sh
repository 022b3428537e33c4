#!/bin/sh
# Runs a build folder's tests with CTest: its progress on one line on a
# terminal; elsewhere (a log, CI) every line but the starts and the ends
# of passed and skipped tests. Failures come in full either way, skipped tests in
# CTest's closing list. Where one test runs a GoogleTest suite, its failed
# and skipped cases are named at the end, from CTest's log.
#   tests/run-ctest.sh BUILD_FOLDER [CTEST ARGUMENTS...]
set -eu
build=$1
shift
log="$build/Testing/Temporary/LastTest.log"
rm -f "$log"
status=$(mktemp)
trap 'rm -f "$status"' EXIT
if [ -t 1 ]; then
    { ctest --test-dir "$build" --progress --output-on-failure "$@"; echo $? >"$status"; } || true
else
    { ctest --test-dir "$build" --output-on-failure "$@"; echo $? >"$status"; } |
        grep -Ev '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+:.*( Passed|\*\*\*Skipped) +[0-9.]+ sec$' || true
fi
# GoogleTest's closing lists: "[  FAILED  ] Suite.Case", one line a case.
cases() {
    [ -f "$log" ] || return 0
    grep -E "^\[  $1 \] [^ ]+\.[^ ]+" "$log" | grep -Ev ' \([0-9]+ ms\)$' | sort -u || true
}
skipped=$(cases 'SKIPPED')
failed=$(cases 'FAILED ')
[ -z "$skipped" ] || printf '\nSkipped cases:\n%s\n' "$skipped"
[ -z "$failed" ] || printf '\nFailed cases:\n%s\n' "$failed"
exit "$(cat "$status")"
