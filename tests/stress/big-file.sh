#!/usr/bin/env bash
# Converts a source larger than 4 GiB with the command-line converter and
# checks the target's length and SHA-256 against a model of the conversion
# written here in Python (lines end at CR or CR LF, a lone LF is a
# character, Windows-1252 with the five undefined bytes as C1 controls,
# empty lines dropped, every line + CR LF). Not part of `make test`: it
# needs about 11 GiB of disk and some minutes.
#
# Usage: tests/stress/big-file.sh [BUILD_DIR]   (environment: KIND=crm or
#        breaks, SIZE_MIB=4200 (breaks: 4400), TMPDIR for the work folder)
# KIND=crm is a CRM-like export; KIND=breaks is nearly all CRs, more than
# 2^32 of them, so that no count of line breaks may wrap around.
# Exit status: 0 passed or skipped for lack of room, 1 failed, 2 usage.
set -euo pipefail

build=${1:-build}
convert=$build/bin/zeichenfluss-convert
kind=${KIND:-crm}
size_mib=${SIZE_MIB:-4200}
[[ $kind == breaks && -z ${SIZE_MIB:-} ]] && size_mib=4400 # 2^32 CRs and some
if ! [[ $size_mib =~ ^[1-9][0-9]*$ ]]; then
    echo "SIZE_MIB muss eine ganze Zahl ab 1 sein." >&2
    exit 2
fi
if [[ $kind != crm && $kind != breaks ]]; then
    echo "KIND muss crm oder breaks sein." >&2
    exit 2
fi
if [[ ! -x $convert ]]; then
    echo "$convert fehlt: erst bauen (cmake --preset default && cmake --build $build)." >&2
    exit 2
fi
for tool in python3 sha256sum /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt." >&2; exit 2; }
done

base=${TMPDIR:-/tmp}
# The source, the target (a third longer, through the umlauts) and room to spare.
need_kib=$((size_mib * 1024 * 26 / 10 + 512 * 1024))
free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
if ((free_kib < need_kib)); then
    echo "Übersprungen: in $base sind $((free_kib / 1024)) MiB frei, nötig sind $((need_kib / 1024)) MiB."
    exit 0
fi
work=$(mktemp -d "$base/zf-big.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT TERM
src=$work/gross.csv
dst=$work/gross-utf8.csv

echo "== Quelle ($kind): $size_mib MiB in $work"
# Blocks of CRM rows, empty lines, lone CRs, CR CR LF, LFs inside fields,
# every byte value but CR and a line longer than the converter's pieces. The
# block is no multiple of 4,096 bytes, so the breaks wander across every
# buffer boundary. The file ends without a line break.
src_sha=$(python3 - "$size_mib" "$kind" <<'EOF' | tee "$src" | sha256sum | cut -d' ' -f1
import random, sys
rng = random.Random(4711)
breaks = sys.argv[2] == "breaks"
names = [b"M\xfcller", b"J\xfcrgen", b"Stra\xdfe", b"K\xf6ln", b"\x80 12,50", b"\x93Zitat\x94", b"O'Brien"]
rows = []
size = 0
while size < 1_000_000:
    kind = rng.randrange(20)
    if breaks:
        row = b"\r" * rng.randrange(100, 300) + b"z\xfc\r\n"
    elif kind == 0:
        row = b"\r\n"
    elif kind == 1:
        row = b"\r"
    elif kind == 2:
        row = b"Feld\nmit LF\r\r\n"
    elif kind == 3:
        row = bytes(b for b in range(256) if b != 13) + b"\r\n"
    elif kind == 4 and rng.randrange(40) == 0:
        row = b"lang;" + b"x\xe4" * 2600 + b"\r\n"
    else:
        row = b";".join(rng.choice(names) for _ in range(rng.randrange(1, 9))) + b"\r\n"
    rows.append(row)
    size += len(row)
block = b"".join(rows)
if len(block) % 4096 == 0:
    block += b"a\r\n"
total = int(sys.argv[1]) * 1024 * 1024
out = sys.stdout.buffer
written = 0
while written + len(block) <= total:
    out.write(block)
    written += len(block)
rest = total - written
out.write((block[: max(0, rest - 4)] + b"Ende")[:rest])
EOF
)
src_bytes=$(stat -c %s "$src")
echo "   $src_bytes Bytes"

echo "== Umwandler"
/usr/bin/time -f '%e %M' -o "$work/time" "$convert" "$src" >/dev/null
read -r seconds peak_kib <"$work/time"
echo "   $seconds s, Spitze RSS $((peak_kib / 1024)) MiB"

echo "== Modell"
read -r want_bytes want_sha crs < <(python3 - "$src" <<'EOF'
import codecs, hashlib, sys
# Windows-1252 leaves 81, 8D, 8F, 90, 9D undefined: they are the C1 controls.
codecs.register_error("c1", lambda e: (chr(e.object[e.start]), e.start + 1))
h = hashlib.sha256()
n = 0
crs = 0
carry = b""        # the unfinished last line
cr_at_end = False  # the previous block ended in CR: a LF next is eaten
with open(sys.argv[1], "rb") as f:
    while block := f.read(1 << 24):
        crs += block.count(b"\r")
        if cr_at_end and block.startswith(b"\n"):
            block = block[1:]
        cr_at_end = block.endswith(b"\r")
        lines = (carry + block).replace(b"\r\n", b"\r").split(b"\r")
        carry = lines.pop()
        text = b"".join(l + b"\r\n" for l in lines if l)
        out = text.decode("cp1252", "c1").encode("utf-8")
        h.update(out)
        n += len(out)
if carry:
    out = (carry + b"\r\n").decode("cp1252", "c1").encode("utf-8")
    h.update(out)
    n += len(out)
print(n, h.hexdigest(), crs)
EOF
)

got_bytes=$(stat -c %s "$dst")
got_sha=$(sha256sum "$dst" | cut -d' ' -f1)
after_sha=$(sha256sum "$src" | cut -d' ' -f1)
echo "   Ziel   $got_bytes Bytes, SHA-256 $got_sha"
echo "   Modell $want_bytes Bytes, SHA-256 $want_sha ($crs CR in der Quelle)"
status=0
[[ $got_bytes == "$want_bytes" ]] || { echo "FEHLER: die Länge des Ziels weicht ab."; status=1; }
[[ $got_sha == "$want_sha" ]] || { echo "FEHLER: der Inhalt des Ziels weicht ab."; status=1; }
[[ $after_sha == "$src_sha" ]] || { echo "FEHLER: die Quelle wurde verändert."; status=1; }
leftover=$(find "$work" -mindepth 1 -not -name gross.csv -not -name gross-utf8.csv -not -name time)
[[ -z $leftover ]] || { echo "FEHLER: übrig geblieben: $leftover"; status=1; }
((status == 0)) && echo "Bestanden: Ziel = Modell, Quelle unverändert."
exit $status
