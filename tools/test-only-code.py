#!/usr/bin/env python3
"""The functions of src/ that tests or benchmarks run but neither program does.

    tools/test-only-code.py [BUILD_FOLDER]

Builds everything with the benchmarks in BUILD_FOLDER (build-test-only by
default) unoptimised, each function in a section of its own, and the linker
dropping the sections that nothing reaches; then lists each function of
src/ that a test or benchmark program keeps and neither zeichenfluss nor
zeichenfluss-convert keeps, with its lines (from its first line to its
closing brace, as the debug information gives them) and who keeps it, and
the total of those lines. Needs the packages of `make deps-bench`. Code
built for Windows alone is not seen: check it by its callers.
"""

import collections
import os
import re
import subprocess
import sys

PROGRAMS = {"zeichenfluss", "zeichenfluss-convert"}

root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
src = os.path.join(root, "src") + os.sep
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-test-only"))


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def functions(binary):
    """(file, first line, last line, name) of each function of src/ kept in binary."""
    found = []
    for line in run("nm", "-S", "-l", "--defined-only", binary).splitlines():
        m = re.match(r"([0-9a-f]+) ([0-9a-f]+) [TtWw] (\S+)\t(\S+):(\d+)$", line)
        if m and os.path.normpath(m[4]).startswith(src) and not re.match(
                r"_GLOBAL__sub_I|.*static_initialization", m[3]):
            found.append((int(m[1], 16) + int(m[2], 16) - 1, os.path.normpath(m[4]), int(m[5]), m[3]))
    # At -O0 a function's last instruction belongs to its closing brace.
    ends = run("addr2line", "-e", binary, *(hex(f[0]) for f in found)).splitlines()
    for (_, file, first, name), end in zip(found, ends):
        last = re.match(r"(.*):(\d+)", end)
        last = int(last[2]) if last and os.path.normpath(last[1]) == file and int(last[2]) >= first else first
        yield os.path.relpath(file, root), first, last, name


subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                "-DZF_BUILD_BENCH=ON", "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections",
                "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections"], check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)

kept = collections.defaultdict(set)  # (file, first line) -> the programs keeping it
seen = {}
bindir = os.path.join(build, "bin")
for binary in sorted(os.listdir(bindir)):
    path = os.path.join(bindir, binary)
    if os.path.isfile(path) and os.access(path, os.X_OK):
        for file, first, last, name in functions(path):
            kept[(file, first)].add(binary)
            seen[(file, first)] = max(seen.get((file, first), (0, name)), (last, name))

only = sorted(k for k, binaries in kept.items() if not binaries & PROGRAMS)
names = run("c++filt", *(seen[k][1] for k in only)).splitlines() if only else []
total, reached = 0, {}
for (file, first), name in zip(only, names):
    last = seen[(file, first)][0]
    inside = reached.get(file, 0) >= last  # a lambda within a function listed
    if not inside:
        total += last - max(first, reached.get(file, 0) + 1) + 1
        reached[file] = last
    print(f"{file}:{first}-{last}\t{last - first + 1}{' (inside)' if inside else ''}"
          f"\t{name}\t{' '.join(sorted(kept[(file, first)]))}")
print(f"{total} lines of src/ in {len(only)} functions that only tests or benchmarks keep")
