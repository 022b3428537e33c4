#!/usr/bin/env bash
# The Qt-free tests on an emulated Core 2, which has SSE2 and SSSE3 but no
# SSE4, AVX or AVX2: qemu-user stops a program with SIGILL at POPCNT, SSE4
# and 256-bit AVX2 instructions there, as such a processor would (qemu 7.2
# lets the 128-bit VEX forms of SSE2 instructions pass). Code built
# for AVX2 that leaks to callers elsewhere (a weak std::popcount kept from
# the AVX2 file) fails here; the encoder and the count and hash must pick
# SSE2, and the tests that compare each kernel with the plain one must
# leave out AVX2.
#
#   run-oldcpu.sh JOBS RELEASE_DIR DEBUG_DIR
#
# RELEASE_DIR: test_conversion and test_files under the emulator, and the
# converter there against itself run natively on a file. DEBUG_DIR (preset
# oldcpu): the same tests, and test_cli, which runs natively and starts each
# converter under the emulator through its launcher script.
set -euo pipefail

parallel=$1
release=$(realpath "$2")
debug=$(realpath "$3")
qemu=(qemu-x86_64 -cpu core2duo)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
start=$SECONDS

fail() {
    echo "run-oldcpu: $*" >&2
    exit 1
}

command -v qemu-x86_64 >/dev/null || fail "qemu-x86_64 missing (Debian's qemu-user)"
launcher=$debug/tests/cli/zeichenfluss-convert-launched
[ -x "$launcher" ] || fail "$launcher missing: configure $debug with the preset oldcpu"

# The kernels the tests compare there, the encoders' and those of the
# count and hash of the bytes read: plain and SSE2, no AVX2. Natively, on a
# processor with AVX2, the same listing shows it, so that its absence means
# something.
kernels() {
    local suite=$1
    shift
    "$@" --gtest_list_tests --gtest_filter="Available/$suite.*" |
        sed -n 's/^  [A-Za-z]*\/\([a-z0-9]*\) .*/\1/p' | sort -u | tr '\n' ' '
}
for suite in AnsiEncoders BlockCounters; do
    for dir in "$release" "$debug"; do
        found=$(kernels "$suite" "${qemu[@]}" "$dir/bin/test_conversion")
        echo "$dir, Core 2: $suite $found"
        [[ " $found " == *" sse2 "* && " $found " != *" avx2 "* ]] ||
            fail "the $suite under the Core 2 should be plain and sse2"
    done
    if grep -qw avx2 /proc/cpuinfo; then
        found=$(kernels "$suite" "$release/bin/test_conversion")
        echo "$release, this processor: $suite $found"
        [[ " $found " == *" avx2 "* ]] || fail "this processor has AVX2, the tests list no avx2 $suite"
    fi
done

# Each test binary in $parallel shards, $parallel at a time; each run leaves
# its output and its exit status in the logs.
runs=()
for dir in "$release" "$debug"; do
    for bin in test_conversion test_files; do
        runs+=("${qemu[*]} $dir/bin/$bin")
    done
done
runs+=("$debug/bin/test_cli")
# What the emulator itself cannot give a program, whatever the processor:
# the real-time signals, which qemu-user keeps for itself; an address-space
# limit, which counts qemu's own mappings; and a deleted working folder,
# which the launcher's shell refuses to start in. Natively these run.
emulator_cannot='*SIGRTMIN*:*MemoryLimit*:*WorkingFolderDeleted*'
names=()
for run in "${runs[@]}"; do
    for ((shard = 0; shard < parallel; ++shard)); do
        while (($(jobs -rp | wc -l) >= parallel)); do
            wait -n || true
        done
        log=$logs/${#names[@]}.log
        (
            cd "$logs"
            rc=0
            GTEST_TOTAL_SHARDS=$parallel GTEST_SHARD_INDEX=$shard $run --gtest_brief=1 \
                --gtest_filter="-$emulator_cannot" \
                >"$log" 2>&1 || rc=$?
            echo $rc >"$log.rc"
        ) &
        names+=("$run, shard $shard")
    done
done
wait

status=0
declare -A passed skipped
for i in "${!names[@]}"; do
    log=$logs/$i.log
    if [ "$(cat "$log.rc")" != 0 ]; then
        echo "FAILED ($(cat "$log.rc")): ${names[$i]}" >&2
        cat "$log" >&2
        status=1
    fi
    run=${names[$i]%, shard *}
    n=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log")
    passed[$run]=$((${passed[$run]:-0} + ${n:-0}))
    n=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:$/\1/p' "$log")
    skipped[$run]=$((${skipped[$run]:-0} + ${n:-0}))
done
for run in "${runs[@]}"; do
    echo "${passed[$run]} passed, ${skipped[$run]} skipped: $run"
done

# The shipped converter there, against itself natively, on a file of all
# sorts of lines: short and long, ASCII, sparse and dense high bytes.
work=$logs/convert
mkdir -p "$work/core2" "$work/native"
perl -e 'srand(7); for my $i (1 .. 4000) {
    my $n = int(rand(300)); my $dense = $i % 5 == 0;
    print join("", map { chr(rand() < ($dense ? 0.8 : 0.05) ? 0x80 + int(rand(128))
                                                            : 0x20 + int(rand(95))) } 1 .. $n),
          $i % 3 ? "\r\n" : "\n" }' >"$work/core2/lines.txt"
cp "$work/core2/lines.txt" "$work/native/"
"${qemu[@]}" "$release/bin/zeichenfluss-convert" --force "$work/core2/lines.txt" >/dev/null ||
    fail "the converter under the Core 2 failed"
"$release/bin/zeichenfluss-convert" --force "$work/native/lines.txt" >/dev/null
cmp "$work/core2/lines-utf8.txt" "$work/native/lines-utf8.txt" ||
    fail "the converter under the Core 2 wrote other bytes than natively"
echo "the converter under the Core 2 wrote the same $(wc -c <"$work/core2/lines-utf8.txt") bytes"

echo "run-oldcpu: $((SECONDS - start)) s"
exit $status
