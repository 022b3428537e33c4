#!/usr/bin/env bash
# Times the command-line converter against iconv and cp on a 256 MiB CRM
# export (and on a file of the same size without any CR, i.e. one single
# line), checks the converter's output, then runs the micro-benchmarks.
# Reports only: a missed target never makes it fail.
#
# Usage: bench/run-bench.sh BUILD_DIR    (environment: ROUNDS=5 SIZE_MIB=256)
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "Usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$1
here=$(cd "$(dirname "$0")" && pwd)
convert=$build/bin/zeichenfluss-convert
zfbench=$build/bin/zf-bench
rounds=${ROUNDS:-5}
size_mib=${SIZE_MIB:-256}
if ! [[ $rounds =~ ^[1-9][0-9]*$ && $size_mib =~ ^[1-9][0-9]*$ ]]; then
    echo "ROUNDS und SIZE_MIB müssen ganze Zahlen ab 1 sein." >&2
    exit 2
fi
for tool in "$convert" "$zfbench"; do
    if [[ ! -x $tool ]]; then
        echo "$tool fehlt: erst bauen (cmake --preset default && cmake --build $build)." >&2
        exit 1
    fi
done
for tool in iconv /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt." >&2; exit 1; }
done

# tmpfs keeps the disk out of the figures; it needs room for the two sources
# and three outputs at a time.
need_kib=$((size_mib * 1024 * 6))
shm_kib=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }') || shm_kib=0
if [[ -w /dev/shm && $shm_kib =~ ^[0-9]+$ ]] && ((shm_kib > need_kib)); then
    work=$(mktemp -d /dev/shm/zf-bench.XXXXXX)
else
    work=$(mktemp -d)
fi
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT TERM

now_ns() { date +%s%N; }

# Runs "$@" under GNU time; appends the wall seconds to times_$key and the
# peak resident KiB to rss_$key.
timed() {
    local key=$1 t0 t1
    shift
    t0=$(now_ns)
    /usr/bin/time -f %M -o "$work/rss" "$@"
    t1=$(now_ns)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }' >>"$work/times_$key"
    tail -n 1 "$work/rss" >>"$work/rss_$key"
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g "$1" | tail -n 1; }

# One round: the three tools on one source, each writing a fresh output;
# with record=no it is the warm-up and nothing is timed.
round() {
    local kind=$1 src=$2 record=$3
    rm -f -- "${src%.csv}-utf8.csv" "$work/iconv.out" "$work/cp.out"
    if [[ $record == yes ]]; then
        timed "conv_$kind" "$convert" "$src" >/dev/null
        timed "iconv_$kind" iconv -f WINDOWS-1252 -t UTF-8 "$src" >"$work/iconv.out"
        timed "cp_$kind" cp -- "$src" "$work/cp.out"
    else
        "$convert" "$src" >/dev/null
        iconv -f WINDOWS-1252 -t UTF-8 "$src" >"$work/iconv.out"
        cp -- "$src" "$work/cp.out"
    fi
}

# What the converter must write for a source: iconv's output without empty
# lines, every line ending in CR LF. A source without CR is one line.
expected() {
    if [[ $1 == crlf ]]; then
        LC_ALL=C grep -a -v $'^\r$' "$work/iconv.out"
    else
        cat "$work/iconv.out"
        printf '\r\n'
    fi
}

echo "== Testdateien in $work"
python3 "$here/make-crm-csv.py" --size-mib "$size_mib" "$work/crm.csv"
python3 "$here/make-crm-csv.py" --size-mib "$size_mib" --lf-only "$work/crm-lf.csv"

declare -A check
for kind in crlf lf; do
    src=$work/crm.csv
    [[ $kind == lf ]] && src=$work/crm-lf.csv
    echo "== $kind: 1 Aufwärmrunde, $rounds Messrunden (Umwandler, iconv, cp abwechselnd)"
    round "$kind" "$src" no
    if expected "$kind" | cmp -s - "${src%.csv}-utf8.csv"; then
        check[$kind]="gleich"
    else
        check[$kind]="VERSCHIEDEN"
    fi
    if [[ $kind == crlf ]]; then
        echo "   Ausgabe des Umwandlers = iconv ohne Leerzeilen, CR LF: ${check[$kind]}"
    else
        echo "   Ausgabe des Umwandlers = iconv als eine Zeile mit CR LF: ${check[$kind]}"
    fi
    for ((i = 1; i <= rounds; i++)); do
        round "$kind" "$src" yes
        printf '   Runde %d: Umwandler %ss, iconv %ss, cp %ss\n' "$i" \
            "$(tail -n 1 "$work/times_conv_$kind")" "$(tail -n 1 "$work/times_iconv_$kind")" \
            "$(tail -n 1 "$work/times_cp_$kind")"
    done
    rm -f -- "${src%.csv}-utf8.csv" "$work/iconv.out" "$work/cp.out"
done
rm -f -- "$work/crm.csv" "$work/crm-lf.csv"

echo "== Mikro-Benchmarks ($zfbench)"
TMPDIR=$work "$zfbench" --benchmark_out="$work/micro.json" --benchmark_out_format=json

# --- Summary ---
mib=$size_mib
ok() { awk -v v="$1" -v lim="$2" 'BEGIN { print (v + 0 <= lim + 0) ? "erreicht" : "verfehlt" }'; }
echo
echo "================ Zusammenfassung (Median aus $rounds Runden, Quelle $mib MiB) ================"
printf '%-10s %-10s %9s %9s %12s\n' Datei Werkzeug "Zeit s" "MiB/s" "Spitze RSS"
for kind in crlf lf; do
    label="CR LF"
    [[ $kind == lf ]] && label="nur LF"
    for tool in conv iconv cp; do
        t=$(median "$work/times_${tool}_$kind")
        r=$(maximum "$work/rss_${tool}_$kind")
        name=$tool
        [[ $tool == conv ]] && name=Umwandler
        awk -v f="$label" -v n="$name" -v t="$t" -v m="$mib" -v r="$r" \
            'BEGIN { printf "%-10s %-10s %9.3f %9.0f %8.1f MiB\n", f, n, t, m / t, r / 1024 }'
    done
done
echo
printf '%-10s %-28s %9s   %-22s %s\n' Datei Kennzahl Wert Ziel Ergebnis
for kind in crlf lf; do
    label="CR LF"
    [[ $kind == lf ]] && label="nur LF"
    tc=$(median "$work/times_conv_$kind")
    ti=$(median "$work/times_iconv_$kind")
    tp=$(median "$work/times_cp_$kind")
    rss=$(maximum "$work/rss_conv_$kind")
    vi=$(awk -v a="$tc" -v b="$ti" 'BEGIN { printf "%.3f", a / b }')
    vp=$(awk -v a="$tc" -v b="$tp" 'BEGIN { printf "%.3f", a / b }')
    vr=$(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }')
    printf '%-10s %-28s %9s   %-22s %s\n' "$label" "Umwandler / iconv" "$vi" "<= 0.33 (3x schneller)" "$(ok "$vi" 0.33)"
    printf '%-10s %-28s %9s   %-22s %s\n' "$label" "Umwandler / cp" "$vp" "<= 2 (angestrebt)" "$(ok "$vp" 2)"
    printf '%-10s %-28s %9s   %-22s %s\n' "$label" "Spitze RSS Umwandler MiB" "$vr" "< 16" \
        "$(awk -v r="$vr" 'BEGIN { print (r < 16) ? "erreicht" : "verfehlt" }')"
    printf '%-10s %-28s %9s\n' "$label" "Ausgabe = iconv-Vergleich" "${check[$kind]}"
done
echo
echo "Mikro-Benchmarks (Durchsatz):"
python3 - "$work/micro.json" <<'EOF'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    rate = b.get("bytes_per_second", 0) / 2**20
    print(f"  {b['name']:<28} {rate:10.0f} MiB/s  {b['real_time']:10.1f} {b['time_unit']}")
EOF
