#!/usr/bin/env bash
# The package-list check itself, on temporary copies of the sources with one
# line added to a recipe or script per case: a program that a command runs
# is blamed when its list lacks it, a program's name that is only an
# argument (to echo, wine, xdotool, bash -c) is not, whatever is installed.
#   tests/setup/package-lists-table.sh SOURCE_FOLDER
set -uo pipefail
src=$(cd "$1" && pwd)
check=$src/tests/setup/package-lists.sh
command -v dpkg-query >/dev/null || { echo "no dpkg here: not a Debian system"; exit 77; }
# A stand-in for a program of a package that the run list does not name,
# as regedit of Debian's wine is: xdotool, which the tests' list installs.
xdotool=$(command -v xdotool) || { echo "xdotool is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# regedit on PATH, installed from a package, as wine's argument is here
# when Debian's wine is installed.
mkdir "$work/path"
ln -s "$xdotool" "$work/path/regedit"
export PATH="$work/path:$PATH"

# The lists' own programs by name, so that the cases blame what they add
# whether or not it is installed: clang++ is the fuzz list's (clang).
blamed() { echo "FAILED: make $1 uses $2 (Debian package $3), which its list does not name"; }

# name | file (Makefile: the first recipe line of TARGET) | TARGET or - | line
# added | what the check blames (empty: it passes)
cases=(
    "echo's argument in a recipe|Makefile|run|	@echo regedit|"
    "a program in a recipe|Makefile|run|	regedit /S fonts.reg|$(blamed run regedit xdotool)"
    "wine's argument in a recipe|Makefile|try-windows|	wine clang++ --version|"
    "a program in that recipe|Makefile|try-windows|	clang++ --version|$(blamed windows-gui clang++ clang)"
    "xdotool's argument|Makefile|test|	xdotool search --name clang++|"
    "bash -c's argument|Makefile|test|	bash -c 'clang++ --version'|"
    "a program after env and assignments|Makefile|test|	env LANG=C CC=gcc clang++ --version|$(blamed test clang++ clang)"
    "a program in a command substitution|Makefile|test|	v=\$\$(clang++ --version) && echo \"\$\$v\"|$(blamed test clang++ clang)"
    "a program after &&|Makefile|test|	true && clang++ --version|$(blamed test clang++ clang)"
    "a program in a process substitution|Makefile|test|	cat <(clang++ --version)|$(blamed test clang++ clang)"
    "wine's argument in a script|tools/windows/try-window.sh|-|\"\$wine\" regedit /S fonts.reg|"
    "a program in a script|tests/endtoend/real-window.sh|-|clang++ --version|$(blamed test clang++ clang)"
    "a here-document in a script|tests/endtoend/real-window.sh|-|cat <<EOF >x.reg"$'\n'"regedit"$'\n'"EOF|"
)

# Each case on a copy of its own, all at the same time; reported in order.
run_case() {
    local name=$1 file=$2 target=$3 line=$4 expected=$5 copy=$6 lists out status got passed
    mkdir "$copy"
    cp -a "$src/Makefile" "$src/CMakeLists.txt" "$src/src" "$src/tests" "$src/tools" \
        "$src/cmake" "$src/bench" "$copy/"
    case $file in
    Makefile)
        awk -v t="$target" -v add="$line" '{ print } $0 ~ "^" t ":" { print add }' \
            "$src/Makefile" >"$copy/Makefile"
        lists=$(case $target in try-windows) echo windows-gui ;; *) echo "$target" ;; esac)
        ;;
    *)
        printf '%s\n' "$line" >>"$copy/$file"
        case $file in tools/windows/*) lists=windows-gui ;; *) lists=test ;; esac
        ;;
    esac
    out=$(cd "$copy" && bash "$check" "$copy" $lists 2>&1)
    status=$?
    got=$(grep '^FAILED:' <<<"$out")
    passed=no
    [[ $status == 0 ]] && passed=yes
    if [[ $got == "$expected" && $passed == $([[ -z $expected ]] && echo yes || echo no) ]]; then
        echo "ok: $name"
    else
        echo "FAILED: $name: expected '${expected:-a pass}', got status $status:"
        printf '%s\n' "$out"
        return 1
    fi
}

pids=()
for i in "${!cases[@]}"; do
    IFS='|' read -r -d '' name file target line expected < <(printf '%s\0' "${cases[$i]}")
    run_case "$name" "$file" "$target" "$line" "$expected" "$work/case$i" >"$work/case$i.out" 2>&1 &
    pids[i]=$!
done
failed=0
for i in "${!cases[@]}"; do
    wait "${pids[$i]}" || failed=1
    cat "$work/case$i.out"
done
exit "$failed"
