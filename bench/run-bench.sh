#!/usr/bin/env bash
# Times the command-line converter against iconv and cp, each also followed
# by a sync of its output (the fair peers of a converter that brings its
# target to the disk), side by side in one run, on four files of SIZE_MIB: a
# CRM export, the same records in pure ASCII, one single line of nothing but
# the bytes 0x80-0xFF, an export of short records (about 80 bytes, five
# high bytes each), and the records of the CRM export as UTF-16 (a
# spreadsheet's "Unicode text"), iconv then decoding UTF-16; and on the CRM export at a quarter and four times that
# size, to show that the cost grows linearly. Checks the converter's output
# against iconv's, measures its peak memory and its context switches, then
# runs the micro-benchmarks (the encoders on samples of the three files)
# and prints everything in one summary.
# Reports only: a missed target never makes it fail.
#
# Usage: bench/run-bench.sh BUILD_DIR    (environment: ROUNDS=5 SIZE_MIB=256;
#        BASELINE=DIR: an older build whose converter is timed in the same
#        rounds, for before/after figures from one run; BENCH_DIR=DIR: work
#        in DIR instead of tmpfs, so that bringing data to a disk counts)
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
        echo "$tool fehlt: erst bauen (make bench)." >&2
        exit 1
    fi
done
baseline=""
if [[ -n ${BASELINE:-} ]]; then
    baseline=$BASELINE/bin/zeichenfluss-convert
    [[ -x $baseline ]] || { echo "$baseline fehlt." >&2; exit 1; }
fi
for tool in iconv /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt." >&2; exit 1; }
done


# tmpfs keeps the disk out of the figures (a sync costs nothing there); it
# needs room for the largest source and four outputs at a time.
need_kib=$((size_mib * 4 * 1024 * 6))
shm_kib=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }') || shm_kib=0
if [[ -n ${BENCH_DIR:-} ]]; then
    work=$(mktemp -d "$BENCH_DIR/zf-bench.XXXXXX")
elif [[ -w /dev/shm && $shm_kib =~ ^[0-9]+$ ]] && ((shm_kib > need_kib)); then
    work=$(mktemp -d /dev/shm/zf-bench.XXXXXX)
else
    work=$(mktemp -d)
fi
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT TERM

now_ns() { date +%s%N; }

# Runs "$@" under GNU time; appends the wall seconds to times_$key, the
# peak resident KiB to rss_$key and the voluntary context switches of all
# its threads (each a sleep and a wake-up) to switches_$key.
timed() {
    local key=$1 t0 t1 rss sw
    shift
    t0=$(now_ns)
    /usr/bin/time -f '%M %w' -o "$work/rss" "$@"
    t1=$(now_ns)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }' >>"$work/times_$key"
    read -r rss sw _ < <(tail -n 1 "$work/rss")
    echo "$rss" >>"$work/rss_$key"
    echo "$sw" >>"$work/switches_$key"
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g "$1" | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# cp or iconv, then the output brought to the disk.
cp_sync() { cp -- "$1" "$2" && sync -- "$2"; }
iconv_sync() {
    local out=$1
    shift
    iconv "$@" >"$out" && sync -- "$out"
}
export -f cp_sync iconv_sync

# One round: the four tools on one source, each writing a fresh output;
# with record=no it is the warm-up and nothing is timed. iconv refuses the
# five bytes that Windows-1252 leaves undefined; -c lets it skip them.
round() {
    local key=$1 src=$2 record=$3
    local iconv=(iconv -f WINDOWS-1252 -t UTF-8)
    [[ $key == high ]] && iconv+=(-c)
    [[ $key == utf16 ]] && iconv=(iconv -f UTF-16 -t UTF-8)
    rm -f -- "${src%.csv}-utf8.csv" "$work/iconv.out" "$work/ics.out" "$work/cp.out" \
        "$work/cps.out"
    if [[ $record == yes ]]; then
        if [[ -n $baseline ]]; then
            timed "base_$key" "$baseline" "$src" >/dev/null
            rm -f -- "${src%.csv}-utf8.csv"
        fi
        timed "conv_$key" "$convert" "$src" >/dev/null
        timed "iconv_$key" "${iconv[@]}" "$src" >"$work/iconv.out"
        timed "ics_$key" bash -c 'iconv_sync "$@"' bash "$work/ics.out" "${iconv[@]:1}" "$src"
        timed "cp_$key" cp -- "$src" "$work/cp.out"
        timed "cps_$key" bash -c 'cp_sync "$1" "$2"' bash "$src" "$work/cps.out"
    else
        "$convert" "$src" >/dev/null
        "${iconv[@]}" "$src" >"$work/iconv.out"
        cp_sync "$src" "$work/cps.out"
    fi
}

# What the converter must write for a source: iconv's output without empty
# lines, every line ending in CR LF. The line of high bytes is decoded here,
# the undefined five as the C1 controls of the same value.
expected() {
    if [[ $1 == high ]]; then
        python3 -c 'import sys
d = open(sys.argv[1], "rb").read()
t = "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252")
            for b in range(256))
sys.stdout.buffer.write(d.decode("latin-1").translate({i: t[i] for i in range(256)}).encode() + b"\r\n")' "$2"
    else
        LC_ALL=C grep -a -v $'^\r$' "$work/iconv.out"
    fi
}

# The files as KEY:KIND:MIB; the first three also give the encoders' samples.
quarter=$(((size_mib + 3) / 4))
large=$((size_mib * 4))
files=("crm:crm:$size_mib" "ascii:ascii:$size_mib" "high:high:$size_mib" "short:short:$size_mib"
       "utf16:utf16:$size_mib" "crm-$quarter:crm:$quarter" "crm-$large:crm:$large")
declare -A check label
samples=""
for entry in "${files[@]}"; do
    IFS=: read -r key kind mib <<<"$entry"
    src=$work/$key.csv
    case $kind in
        crm) label[$key]="CRM-Export" ;;
        ascii) label[$key]="nur ASCII" ;;
        high) label[$key]="0x80-0xFF" ;;
        short) label[$key]="kurze Sätze" ;;
        utf16) label[$key]="UTF-16" ;;
    esac
    echo "== ${label[$key]}, $mib MiB: 1 Aufwärmrunde, $rounds Messrunden (Umwandler, iconv, iconv+sync, cp, cp+sync abwechselnd)"
    python3 "$here/make-crm-csv.py" --kind "$kind" --size-mib "$mib" "$src"
    round "$key" "$src" no
    if expected "$kind" "$src" | cmp -s - "${src%.csv}-utf8.csv"; then
        check[$key]="gleich"
    else
        check[$key]="VERSCHIEDEN"
    fi
    echo "   Ausgabe des Umwandlers = iconv ohne Leerzeilen, jede Zeile mit CR LF: ${check[$key]}"
    for ((i = 1; i <= rounds; i++)); do
        round "$key" "$src" yes
        printf '   Runde %d: Umwandler %ss, iconv %ss, iconv+sync %ss, cp %ss, cp+sync %ss%s\n' \
            "$i" "$(tail -n 1 "$work/times_conv_$key")" "$(tail -n 1 "$work/times_iconv_$key")" \
            "$(tail -n 1 "$work/times_ics_$key")" \
            "$(tail -n 1 "$work/times_cp_$key")" "$(tail -n 1 "$work/times_cps_$key")" \
            "${baseline:+, vorher $(tail -n 1 "$work/times_base_$key")s}"
    done
    rm -f -- "${src%.csv}-utf8.csv" "$work/iconv.out" "$work/ics.out" "$work/cp.out" \
        "$work/cps.out"
    if [[ $key == "$kind" && $kind != utf16 ]]; then
        head -c $((8 << 20)) "$src" >"$work/sample-$kind.csv"
        samples+="${samples:+,}$kind=$work/sample-$kind.csv"
    fi
    rm -f -- "$src"
done

echo "== Mikro-Benchmarks ($zfbench)"
TMPDIR=$work ZF_BENCH_SAMPLES=$samples "$zfbench" --benchmark_out="$work/micro.json" \
    --benchmark_out_format=json

# --- Summary ---
# Per sample the encoder that the converter takes (the last one listed) and its GB/s.
python3 - "$work/micro.json" >"$work/encoders" <<'EOF'
import json, sys
rates = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    parts = b["name"].split("/")
    if parts[0] == "EncodeFile" and len(parts) == 3:
        rates[parts[1]] = (parts[2], b.get("bytes_per_second", 0) / 1e9)
for kind, (name, rate) in rates.items():
    print(kind, name, f"{rate:.2f}")
EOF
rate_of() { awk -v k="$1" '$1 == k { print $3 }' "$work/encoders"; }
encoder_of() { awk -v k="$1" '$1 == k { print $2 }' "$work/encoders"; }
ok() { awk -v v="$1" -v lim="$2" 'BEGIN { print (v + 0 <= lim + 0) ? "erreicht" : "verfehlt" }'; }

echo
echo "================ Zusammenfassung (Median aus $rounds Runden, warmer Cache) ================"
printf '%-11s %5s %-10s %8s %8s %11s\n' Datei MiB Werkzeug "Zeit s" "MiB/s" "Spitze RSS"
for entry in "${files[@]}"; do
    IFS=: read -r key kind mib <<<"$entry"
    tools=(conv iconv ics cp cps)
    [[ -n $baseline ]] && tools=(base conv iconv ics cp cps)
    for tool in "${tools[@]}"; do
        t=$(median "$work/times_${tool}_$key")
        r=$(maximum "$work/rss_${tool}_$key")
        name=$tool
        [[ $tool == conv ]] && name=Umwandler
        [[ $tool == base ]] && name=vorher
        [[ $tool == cps ]] && name=cp+sync
        [[ $tool == ics ]] && name=iconv+sync
        awk -v f="${label[$key]}" -v n="$name" -v t="$t" -v m="$mib" -v r="$r" \
            'BEGIN { printf "%-11s %5d %-10s %8.3f %8.0f %7.1f MiB\n", f, m, n, t, m / t, r / 1024 }'
    done
done
echo
printf '%-11s %5s %16s %21s %13s %18s %8s %9s %9s %14s %s\n' Datei MiB "Umwandler/iconv" \
    "Umwandler/iconv+sync" "Umwandler/cp" "Umwandler/cp+sync" "RSS MiB" "ms je MiB" \
    "Wechsel" "Kodierer GB/s" Ausgabe
worst=0
for entry in "${files[@]}"; do
    IFS=: read -r key kind mib <<<"$entry"
    tc=$(median "$work/times_conv_$key")
    rss=$(maximum "$work/rss_conv_$key")
    worst=$(awk -v a="$worst" -v b="$rss" 'BEGIN { print (b > a) ? b : a }')
    enc="-"
    [[ $key == "$kind" && $kind != utf16 ]] && enc="$(rate_of "$kind") $(encoder_of "$kind")"
    printf '%-11s %5d %16s %21s %13s %18s %8.1f %9.3f %9d %14s %s\n' "${label[$key]}" "$mib" \
        "$(ratio "$tc" "$(median "$work/times_iconv_$key")")" \
        "$(ratio "$tc" "$(median "$work/times_ics_$key")")" \
        "$(ratio "$tc" "$(median "$work/times_cp_$key")")" \
        "$(ratio "$tc" "$(median "$work/times_cps_$key")")" \
        "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')" \
        "$(awk -v t="$tc" -v m="$mib" 'BEGIN { print 1000 * t / m }')" \
        "$(median "$work/switches_conv_$key")" "$enc" "${check[$key]}"
done
if [[ -n $baseline ]]; then
    echo
    printf '%-11s %5s %16s %13s %18s %16s\n' Datei MiB "vorher/iconv" "vorher/cp" "vorher/cp+sync" \
        "Umwandler/vorher"
    for entry in "${files[@]}"; do
        IFS=: read -r key kind mib <<<"$entry"
        tb=$(median "$work/times_base_$key")
        printf '%-11s %5d %16s %13s %18s %16s\n' "${label[$key]}" "$mib" \
            "$(ratio "$tb" "$(median "$work/times_iconv_$key")")" \
            "$(ratio "$tb" "$(median "$work/times_cp_$key")")" \
            "$(ratio "$tb" "$(median "$work/times_cps_$key")")" \
            "$(ratio "$(median "$work/times_conv_$key")" "$tb")"
    done
fi
echo
rate=$(rate_of crm)
vr=$(awk -v r="$worst" 'BEGIN { printf "%.1f", r / 1024 }')
echo "Ziele ($size_mib MiB; Spitze RSS über alle Dateien):"
for key in crm short utf16; do
    tc=$(median "$work/times_conv_$key")
    vi=$(ratio "$tc" "$(median "$work/times_iconv_$key")")
    vp=$(ratio "$tc" "$(median "$work/times_cp_$key")")
    printf '  %-11s Umwandler / iconv      %7s   <= 0.25   %s\n' "${label[$key]}" "$vi" \
        "$(ok "$vi" 0.25)"
    printf '  %-11s Umwandler / cp         %7s   <= 1.5    %s\n' "${label[$key]}" "$vp" \
        "$(ok "$vp" 1.5)"
    printf '  %-11s Umwandler / cp+sync    %7s\n' "${label[$key]}" \
        "$(ratio "$tc" "$(median "$work/times_cps_$key")")"
    printf '  %-11s Umwandler / iconv+sync %7s\n' "${label[$key]}" \
        "$(ratio "$tc" "$(median "$work/times_ics_$key")")"
    sw=$(awk -v s="$(median "$work/switches_conv_$key")" -v m="$size_mib" \
        'BEGIN { printf "%.0f", s * 256 / m }')
    # All threads together; a hand-off per buffer would be over 500.
    printf '  %-11s Wechsel je 256 MiB     %7s   <= 200    %s\n' "${label[$key]}" "$sw" \
        "$(ok "$sw" 200)"
done
printf '  Kodierer GB/s                      %7s   >= 4      %s\n' "$rate" \
    "$(awk -v r="$rate" 'BEGIN { print (r + 0 >= 4) ? "erreicht" : "verfehlt" }')"
printf '  Spitze RSS MiB                     %7s   < 8       %s\n' "$vr" \
    "$(awk -v r="$vr" 'BEGIN { print (r < 8) ? "erreicht" : "verfehlt" }')"
echo
echo "Mikro-Benchmarks (Durchsatz):"
python3 - "$work/micro.json" <<'EOF'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    rate = b.get("bytes_per_second", 0) / 2**20
    print(f"  {b['name']:<28} {rate:10.0f} MiB/s  {b['real_time']:10.1f} {b['time_unit']}")
EOF
