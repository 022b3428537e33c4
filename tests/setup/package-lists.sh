#!/usr/bin/env bash
# Checks that each Makefile target's package list (tools/packages.list)
# names every Debian package that the target's commands use, read from the
# files each target runs: the programs its scripts, CMake files and recipe
# run (the first word of each command, not its arguments: what wine, xdotool
# or bash -c is given runs no Debian program), found through dpkg -S where
# installed and through the table below otherwise, the CMake packages it
# finds and the headers it includes. What every minimal Debian 12 has
# (Essential or Priority: required) needs no naming. A static check: a
# program run in a way no command shows (through a variable) is not seen.
#   tests/setup/package-lists.sh SOURCE_FOLDER [LIST...]
# checks every list (run build test ... windows-gui) or the LISTs named.
set -uo pipefail
src=$(cd "$1" && pwd)
shift
lists=${*:-run build test sanitize oldcpu fuzz bench package windows windows-gui}
cd "$src"
command -v dpkg-query >/dev/null || { echo "no dpkg here: not a Debian system"; exit 77; }

# The files each target's commands use, besides its recipe in the Makefile.
# The program itself starts no other program: its sources count only for
# the headers and CMake packages they need.
declare -A files
core="CMakeLists.txt src"
tests="tests/CMakeLists.txt tests/run-ctest.sh tests/support tests/platform tests/conversion
       tests/cli tests/mainwindow tests/shell tests/endtoend"
files[run]="$core"
files[build]="$core"
files[test]="$core $tests"
files[sanitize]="$core $tests"
files[oldcpu]="$core $tests tests/oldcpu"
files[fuzz]="src/platform/files src/platform/console $(ls src/conversion/*.*) src/conversion/CMakeLists.txt
             src/cli tests/fuzz"
files[bench]="$core bench"
files[package]="$core cmake/packaging.cmake tests/package/check-package.sh tests/package/install-package.sh"
files[windows]="cmake/mingw-w64.cmake tools/windows/targets.sh tools/windows/wine-start.sh tests/cli/console_umlauts.sh tests/cli/console_events.sh
                tests/cli/copied_alone.sh tests/shell/windows_resources.cmake"
files[windows-gui]="${files[windows]} cmake/wine-qt.cmake tools/windows tests/shell/CMakeLists.txt
                    tests/package/check-windows-zip.sh"
# Building compiles the tests too but runs none of their programs: only
# their headers and CMake packages count.
declare -A headers_from=([build]="$tests")
# Cross builds take their headers and libraries from elsewhere.
native="run build test sanitize oldcpu fuzz bench package"
# The Makefile targets whose recipes belong to each.
declare -A recipes=(
    [run]="run" [build]="build" [test]="test" [sanitize]="test-sanitize" [oldcpu]="test-oldcpu" [fuzz]="fuzz"
    [bench]="bench" [package]="package test-package" [windows]="test-windows"
    [windows-gui]="qt-windows test-windows-gui package-windows try-windows"
)
# Words a target's files name only in parts that another build runs (the
# tests' Windows-only steps), or not as a program.
windows_only="wine wineserver wineboot wrestool icotool"
declare -A ignore=(
    [test]="$windows_only" [sanitize]="$windows_only" [oldcpu]="$windows_only"
)
# Programs, CMake packages and headers that may not be installed where this
# runs, and what installs them.
declare -A known=(
    [wine]=wine64 [wineserver]=wine64 [wineboot]=wine64
    [x86_64-w64-mingw32-g++-posix]=g++-mingw-w64-x86-64-posix
    [x86_64-w64-mingw32-strip]=binutils-mingw-w64-x86-64 [googletest]=googletest
    [clang++]=clang [qemu-x86_64]=qemu-user [bindfs]=bindfs [fusermount3]=fuse3
    [mkfs.xfs]=xfsprogs [mkfs.ext4]=e2fsprogs [chattr]=e2fsprogs [strace]=strace [setfacl]=acl [getfacl]=acl [Xvfb]=xvfb
    [openbox]=openbox [xdotool]=xdotool [xwininfo]=x11-utils [xprop]=x11-utils
    [import]=imagemagick [convert]=imagemagick [wrestool]=icoutils [icotool]=icoutils
    [lintian]=lintian [desktop-file-validate]=desktop-file-utils [appstreamcli]=appstream
    [dpkg-source]=dpkg-dev [dpkg-shlibdeps]=dpkg-dev [CPACK_DEBIAN_PACKAGE_SHLIBDEPS]=dpkg-dev
    [xz]=xz-utils [python3]=python3 [nm]=binutils [ninja]=ninja-build [cmake]=cmake
    [ctest]=cmake [cpack]=cmake [g++]=g++ [moc]=qt6-base-dev-tools [time]=time
    [find_package:GTest]=libgtest-dev [find_package:Qt6]=qt6-base-dev
    [find_package:benchmark]=libbenchmark-dev [find_package:XKB]=libxkbcommon-dev
)

# A package every minimal Debian 12 has (apt, and what is Essential or of
# Priority required); asked once per package.
declare -A isbasic=([apt]=yes)
basic() {
    if [[ ! -v isbasic[$1] ]]; then
        isbasic[$1]=no
        local fields
        fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$1" 2>/dev/null) ||
            fields=$(apt-cache show --no-all-versions "$1" 2>/dev/null |
                sed -n 's/^\(Essential\|Priority\): //p' | tr '\n' ' ')
        [[ $fields =~ yes|required ]] && isbasic[$1]=yes
    fi
    [[ ${isbasic[$1]} == yes ]]
}

# The project's own programs, which no package brings.
own=" zeichenfluss zeichenfluss-convert zf-bench zf-screenshots "

# The programs that shell text on standard input runs, one per line.
commands_awk=$(cat <<'AWK'
# The words of shell text that a shell would run as programs: the first
# word of each simple command, and the program that a wrapper (sudo, env,
# command -v ...) runs. Arguments, quoted text, assignments, arrays,
# redirections, here-documents, case patterns, for lists and the text's own
# functions run nothing.
BEGIN {
    split("if then else elif fi do done while until ! { } in esac time function select", k, " ")
    for (i in k) keyword[k[i]] = 1
    # Wrappers whose options take a value of their own.
    wrapper["sudo"] = " -u -g -C "; wrapper["env"] = " -u -C -S "; wrapper["exec"] = " -a "
    wrapper["command"] = " "; wrapper["nice"] = " -n "; wrapper["nohup"] = " "
    wrapper["setsid"] = " "; wrapper["stdbuf"] = " "; wrapper["timeout"] = " -s -k "
    wrapper["unshare"] = " "; wrapper["xargs"] = " -I -n -P -d -a -L -s -E "
    wrapper["dbus-run-session"] = " "; wrapper["builtin"] = " "; wrapper["type"] = " "
    wrapper["which"] = " "
    # Wrappers with one operand before the program.
    operand["timeout"] = 1; operand["taskset"] = 1; wrapper["taskset"] = " "
}
{ text = text $0 "\n" }
END {
    # Continued lines joined; here-documents' bodies dropped.
    gsub(/\\\n/, " ", text)
    n = split(text, lines, "\n"); text = ""; delim = ""
    for (i = 1; i <= n; i++) {
        line = lines[i]
        if (delim != "") {
            t = line; sub(/^[ \t]+/, "", t)
            if (t == delim) delim = ""
            continue
        }
        if (match(line, /<<-?[ \t]*['"]?[A-Za-z_][A-Za-z0-9_]*/) && substr(line, RSTART, 3) != "<<<") {
            delim = substr(line, RSTART, RLENGTH); sub(/^<<-?[ \t]*['"]?/, "", delim)
        }
        text = text line "\n"
    }
    scan(text)
    # The script's own functions are no programs.
    for (w in ran) if (!(w in own)) print w
}
function word_end(   w, bare) {
    if (!inword) return
    w = word; word = ""; inword = 0
    if (redirect) { redirect = 0; return }
    if (w == "esac" && (pattern || expect)) { pattern = 0; expect = 0; return }
    if (pattern || forlist || dbracket && w != "]]") return
    if (dbracket) { dbracket = 0; expect = 0; return }
    if (caseword) { if (w == "in") { caseword = 0; pattern = 1 }; return }
    if (!expect) return
    if (w ~ /^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=/) return
    if (wrapped != "") {
        if (w ~ /^-/) { if (index(wrapper[wrapped], " " w " ")) optvalue = 1; return }
        if (optvalue) { optvalue = 0; return }
        if (operands > 0) { operands--; return }
    }
    if (w in keyword) {
        if (w == "function") funcname = 1
        if (w == "esac") { pattern = 0 }
        if (w == "fi" || w == "done" || w == "}" || w == "esac") expect = 0
        return
    }
    if (funcname) { funcname = 0; own[w] = 1; return }
    if (w == "[[") { dbracket = 1; return }
    if (w == "for" || w == "select") { forlist = 1; return }
    if (w == "case") { caseword = 1; return }
    bare = w; gsub(/["']/, "", bare)
    if (bare ~ /^[A-Za-z0-9_.\/+-]+$/ && w !~ /\$/) ran[bare] = 1
    if (bare in wrapper) { wrapped = bare; operands = operand[bare] + 0; optvalue = 0; return }
    wrapped = ""; expect = 0
}
function separator() {
    word_end(); expect = 1; wrapped = ""; forlist = 0; redirect = 0
}
function scan(s,   i, c, c2, depth, q) {
    expect = 1; nstack = 0; dq = 0
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1); c2 = substr(s, i, 2)
        if (dq) {
            # In double quotes only a command substitution runs something.
            if (c == "\\") { i++; continue }
            if (c == "\"") { dq = 0; continue }
            if (c2 == "$(" && substr(s, i, 3) != "$((") {
                stack[++nstack] = "dq"; dq = 0; i++; savedexpect[nstack] = expect
                savedword[nstack] = word; word = ""; inword = 0; separator(); continue
            }
            continue
        }
        if (c == "\\") { word = word substr(s, i, 2); inword = 1; i++; continue }
        if (c == "'") {
            q = index(substr(s, i + 1), "'"); if (q == 0) q = length(s) - i
            word = word substr(s, i, q + 1); inword = 1; i += q; continue
        }
        if (c == "\"") { dq = 1; word = word "\"\""; inword = 1; continue }
        if (c == "#" && !inword) { q = index(substr(s, i), "\n"); i += q - 2; continue }
        if (substr(s, i, 3) == "$((" || (c2 == "((" && !inword && expect)) {
            # Arithmetic: nothing runs.
            depth = 0
            for (; i <= length(s); i++) {
                c = substr(s, i, 1)
                if (c == "(") depth++
                else if (c == ")" && --depth == 0) break
            }
            if (!inword) expect = 0
            word = word "$"; inword = 1; continue
        }
        if (c2 == "${") {
            depth = 0
            for (; i <= length(s); i++) {
                c = substr(s, i, 1)
                if (c == "{") depth++
                else if (c == "}" && --depth == 0) break
            }
            word = word "$"; inword = 1; continue
        }
        if (c2 == "$(" || c2 == "<(" || c2 == ">(") {
            stack[++nstack] = "sub"; savedexpect[nstack] = expect
            savedword[nstack] = word (c == "$" ? "$" : ""); savedin[nstack] = inword || c == "$"
            word = ""; inword = 0; i++; separator(); continue
        }
        if (c == "`") {
            if (nstack > 0 && stack[nstack] == "bq") { c = ")" }
            else {
                stack[++nstack] = "bq"; savedexpect[nstack] = expect; savedword[nstack] = word "$"
                savedin[nstack] = 1; word = ""; inword = 0; separator(); continue
            }
        }
        if (c == ")" || c == "`") {
            if (pattern) { word = ""; inword = 0; pattern = 0; expect = 1; continue }
            if (funcdef) { funcdef = 0; expect = 1; continue }
            word_end()
            if (nstack > 0) {
                if (stack[nstack] == "dq") { dq = 1; word = savedword[nstack] "$"; inword = 1 }
                else { word = savedword[nstack]; inword = savedin[nstack] }
                expect = savedexpect[nstack]; nstack--
            } else expect = 0
            continue
        }
        if (c == "(") {
            if (inword && word ~ /=$/) {
                # An array's values: nothing runs.
                depth = 0
                for (; i <= length(s); i++) {
                    c = substr(s, i, 1)
                    if (c == "(") depth++
                    else if (c == ")" && --depth == 0) break
                }
                continue
            }
            if (inword && expect) { own[word] = 1; word = ""; inword = 0; funcdef = 1; continue } # name() {
            separator(); continue
        }
        if (c == ";" && c2 == ";;") { word_end(); i++; if (caseword == 0) pattern = 1; expect = 1; continue }
        if (c == ";" || c == "&" || c == "|" || c == "\n") {
            if (pattern && c == "|") { word = ""; inword = 0; continue }
            if (c == "&" && (substr(s, i + 1, 1) == ">")) { word_end(); redirect = 1; i++; continue }
            separator(); continue
        }
        if (c == ">" || c == "<") {
            if (inword && word ~ /^[0-9]+$/) { word = ""; inword = 0 }
            word_end()
            while (substr(s, i + 1, 1) ~ /[<>&|-]/) i++
            if (substr(s, i + 1, 1) ~ /[0-9]/ && substr(s, i, 1) == "&") { i++; continue }
            redirect = 1; continue
        }
        if (c == " " || c == "\t") { word_end(); continue }
        word = word c; inword = 1
    }
    word_end()
}
AWK
)
commands() { awk "$commands_awk"; }

# The programs that the CMake file $1 runs: the first word after COMMAND
# (what an emulator or launcher is given is its argument), the names that
# find_program looks for, an emulator's or launcher's first word.
cmake_programs() {
    sed 's/#.*//' "$1" | tr '\n' ' ' | sed -E 's/\)/)\n/g' | awk '
        {
            s = $0
            while (match(s, /(^|[^A-Za-z_])COMMAND[ \t]+[^ \t)]+/)) {
                w = substr(s, RSTART, RLENGTH); sub(/.*COMMAND[ \t]+/, "", w); print w
                s = substr(s, RSTART + RLENGTH)
            }
        }
        /find_program\(/ {
            s = $0; sub(/.*find_program\([ \t]*[A-Za-z0-9_]+[ \t]+/, "", s)
            n = split(s, names, /[ \t)]+/)
            for (i = 1; i <= n; i++) {
                if (names[i] == "NAMES") continue
                if (names[i] ~ /^[A-Z_]+$/) break
                print names[i]
            }
        }
        /set\([A-Z_]*(EMULATOR|LAUNCHER)[ \t]/ {
            s = $0; sub(/.*set\([A-Z_]+[ \t]+/, "", s); sub(/[ \t)].*/, "", s); print s
        }' | grep -v '[$"]'
}

declare -A owner
# Finds the packages that install the programs and files named on standard
# input, one per line, for package_of: one dpkg query for all of them.
look_up() {
    local word path real line pkgs file
    local -A wanted=()
    declare -gA path_of=()
    while read -r word; do
        [[ -v owner[$word] || -n ${known[$word]:-} || $word == *:* ]] && continue
        if [[ $word == /* ]]; then path=$word; else path=$(type -P -- "$word") || continue; fi
        real=$(readlink -f "$path")
        path_of[$word]="$real $path"
        wanted[$real]=1
        wanted[$path]=1
    done
    ((${#wanted[@]} > 0)) || return 0
    declare -gA package_at=()
    while IFS= read -r line; do
        pkgs=${line%%: *}
        file=${line#*: }
        [[ -v wanted[$file] && ! -v package_at[$file] ]] && package_at[$file]=${pkgs%%,*}
    done < <(dpkg-query -S "${!wanted[@]}" 2>/dev/null)
}
# Sets `found` to the package that installs program or file $1 (empty when
# none is found), from the table above or what look_up found.
package_of() {
    local word=$1 path
    if [[ -v owner[$word] ]]; then
        found=${owner[$word]}
        return
    fi
    found=${known[$word]:-}
    if [[ -z $found && -v path_of[$word] ]]; then
        for path in ${path_of[$word]}; do
            found=${package_at[$path]:-}
            [[ -n $found ]] && break
        done
    fi
    owner[$word]=$found
}

# The recipe of Makefile target $1 and of what it depends on, as make
# hands it to the shell; a recursive make is a target of its own, and sudo
# (what a user who is not root installs with) is no package of a list.
recipe_of() {
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n -B --no-print-directory MAKE=true SUDO= "$1"
}

# The words of the files and recipes of target $1 that may name a program,
# one per line; for a native target also the CMake packages it finds and
# the headers it includes.
words_of() {
    local target=$1 f t
    {
        for f in $([[ -z ${headers_from[$target]:-} ]] || find ${headers_from[$target]} -type f); do
            case $f in
            *.cpp | *.h) sed -n 's|^#include <\([^>]*\)>.*|header:\1|p' "$f" ;;
            *.cmake | */CMakeLists.txt)
                grep -v 'find_package([^)]*QUIET' "$f" |
                    sed -n 's/^ *find_package(\([A-Za-z0-9_]*\).*/find_package:\1/p'
                ;;
            esac
        done
        for f in $(find ${files[$target]} -type f); do
            case $f in
            src/*.cpp | src/*.h) ;; # headers only, below
            *.cpp | *.h)
                # A command line in a string ("mount -o loop ..."), or a
                # program's name first in an argument list ({"setpriv", ...).
                # A program looked up on PATH ("/bindfs") or named by its
                # path ("/usr/bin/xdotool") counts too.
                grep -hoE '"[a-zA-Z0-9_./+-]+ -|[({] *"[a-zA-Z0-9_./+-]+",|"(/usr)?(/s?bin)?/[a-zA-Z0-9_.+-]+"' "$f" |
                    sed -E 's/^[({] *//; s/[", -]+$//; s/^"//; s#^(/usr)?(/s?bin)?/##'
                ;;
            *.cmake | */CMakeLists.txt | CMakeLists.txt) cmake_programs "$f" ;;
            *.sh) commands <"$f" ;;
            esac
            if [[ " $native " == *" $target "* ]]; then
                case $f in
                *.cpp | *.h) sed -n 's|^#include <\([^>]*\)>.*|header:\1|p' "$f" ;;
                *.cmake | */CMakeLists.txt | CMakeLists.txt)
                    # A package looked for QUIET is optional.
                    grep -v 'find_package([^)]*QUIET' "$f" |
                        sed -n 's/^ *find_package(\([A-Za-z0-9_]*\).*/find_package:\1/p'

                    ;;
                esac
            fi
        done
        for t in ${recipes[$target]}; do
            recipe_of "$t" | commands
        done
    } | grep -E '^[A-Za-z/][A-Za-z0-9_./+-]*$|^(header|find_package):' | sort -u
}

# The headers that name a package; the C and C++ libraries' own come with
# the compiler.
declare -A headers=([gtest]=libgtest-dev [benchmark]=libbenchmark-dev [xcb]=libxcb1-dev)

# Checks the list of target $1: a FAILED line for each package it lacks,
# and a status of 1 then.
check_list() {
    local target=$1 listed brought words word found h p
    listed=" $(tools/packages.sh "$target" | tr '\n' ' ') "
    # A listed package's direct dependencies come with it (imagemagick
    # brings the program import, g++ the compiler g++-12), as apt's lists
    # tell them, installed or not.
    brought="$listed $(apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances $listed 2>/dev/null |
        sed -n 's/^ *|\{0,1\}\(Pre\)\{0,1\}Depends: \([^ :<>]*\).*/\2/p' | tr '\n' ' ') "
    local -A missing=()
    words=$(words_of "$target")
    look_up <<<"$words"
    while read -r word; do
        [[ " ${ignore[$target]:-} $own " == *" ${word##*/} "* ]] && continue
        found=""
        case $word in
        header:Q*) found=qt6-base-dev ;;
        header:*/*) h=${word#header:}; found=${headers[${h%%/*}]:-} ;;
        header:*) ;;
        find_package:*) found=${known[$word]:-} ;;
        *) package_of "$word" ;;
        esac
        [[ -z $found ]] && continue
        basic "$found" && continue
        [[ $brought == *" $found "* ]] || missing[$found]+=" $word"
    done <<<"$words"
    ((${#missing[@]} == 0)) && return 0
    for p in "${!missing[@]}"; do
        echo "FAILED: make $target uses${missing[$p]} (Debian package $p), which its list does not name"
    done
    return 1
}

# The lists are checked at the same time, each in a process of its own, and
# reported in their order.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
declare -A pid_of=()
for target in $lists; do
    check_list "$target" >"$out/$target" 2>&1 &
    pid_of[$target]=$!
done
failed=0
checked=0
for target in $lists; do
    wait "${pid_of[$target]}" || failed=$((failed + 1))
    cat "$out/$target"
    checked=$((checked + 1))
done
echo "$((checked - failed)) passed, $failed failed"
((failed == 0))
