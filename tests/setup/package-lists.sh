#!/usr/bin/env bash
# Checks that each Makefile target's package list names every Debian
# package that the target's commands use, read from the files each target
# runs: the words of its scripts, CMake files and recipe that name a program
# (an installed one through dpkg -S, any other through the table below), the
# CMake packages it finds and the headers it includes. What every minimal
# Debian 12 has (Essential or Priority: required) needs no naming. A static
# check: a program named only in a way no word shows is not seen.
#   tests/setup/package-lists.sh SOURCE_FOLDER
set -uo pipefail
src=$(cd "$1" && pwd)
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
files[test]="$core $tests"
files[sanitize]="$core $tests"
files[oldcpu]="$core $tests tests/oldcpu"
files[fuzz]="src/platform/files src/platform/console $(ls src/conversion/*.*) src/conversion/CMakeLists.txt
             src/cli tests/fuzz"
files[bench]="$core bench"
files[package]="$core cmake/packaging.cmake tests/package"
files[windows]="cmake/mingw-w64.cmake tests/cli/console_umlauts.sh"
files[windows-gui]="${files[windows]} cmake/wine-qt.cmake tools/windows tests/shell/CMakeLists.txt
                    tests/shell/windows_resources.cmake"
# Cross builds take their headers and libraries from elsewhere.
native="run test sanitize oldcpu fuzz bench package"
# The Makefile targets whose recipes belong to each.
declare -A recipes=(
    [run]="run" [test]="test" [sanitize]="test-sanitize" [oldcpu]="test-oldcpu" [fuzz]="fuzz"
    [bench]="bench" [package]="package test-package" [windows]="test-windows"
    [windows-gui]="qt-windows test-windows-gui package-windows try-windows"
)
# Words a target's files name only in parts that another build runs (the
# tests' Windows-only steps), or not as a program.
windows_only="wine wineserver wineboot wrestool icotool"
declare -A ignore=(
    [test]="$windows_only" [sanitize]="$windows_only" [oldcpu]="$windows_only"
    [bench]="import" [windows-gui]="zip"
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

declare -A owner
# Sets `found` to the package that installs program or file $1 (empty when
# none is found); looked up once per word.
package_of() {
    local word=$1 path
    if [[ -v owner[$word] ]]; then
        found=${owner[$word]}
        return
    fi
    found=${known[$word]:-}
    if [[ -z $found ]]; then
        if [[ $word == /* ]]; then path=$word; else path=$(type -P -- "$word") || path=""; fi
        if [[ -n $path ]]; then
            found=$(dpkg-query -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1)
            [[ -n $found ]] || found=$(dpkg-query -S "$path" 2>/dev/null | head -1 | cut -d: -f1)
        fi
    fi
    owner[$word]=$found
}

# The recipe of Makefile target $1: the tab-indented lines below its rule,
# and the values of the Makefile's variables and canned recipes they name,
# theirs in turn.
recipe_of() {
    local text name names seen=" " new
    text=$(awk -v t="$1" '$0 ~ "^" t ":" { on = 1; next } on && /^\t/ { print; next } { on = 0 }' Makefile)
    while :; do
        new=""
        names=$(grep -oE '\$\((call )?[A-Za-z_][A-Za-z0-9_]*' <<<"$text" | sed -E 's/^\$\((call )?//' | sort -u)
        for name in $names; do
            [[ $seen == *" $name "* ]] && continue
            seen+="$name "
            new+=" $name"
        done
        [[ -n $new ]] || break
        for name in $new; do
            text+=$'\n'$(awk -v n="$name" '
                $0 == "define " n { def = 1; next }
                def && /^endef/ { def = 0 }
                def { print; next }
                $0 ~ "^" n " *[:?]?= " { value = 1 }
                value { print; if ($0 !~ /\\$/) value = 0 }' Makefile)
        done
    done
    printf '%s\n' "$text"
}

# The words of the files and recipes of target $1 that may name a program,
# one per line; for a native target also the CMake packages it finds and
# the headers it includes.
words_of() {
    local target=$1 f t
    {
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
            *.cmake | */CMakeLists.txt | CMakeLists.txt)
                # The programs a build step or test runs or looks for.
                sed 's/#.*//' "$f" | grep -E '(^|[^_])COMMAND |find_program|_LAUNCHER|EMULATOR' |
                    sed 's/"[^"]*"//g; s/-[a-z-]*=[^ ]*//g' | tr -c 'A-Za-z0-9_.+-' '\n'
                ;;
            *.sh)
                # Without comments, variables and the names assigned to.
                # Messages (quoted text with a blank) do not run anything.
                # Of a path only a program's: /usr/bin/NAME, /usr/lib/.../NAME.
                sed 's/^ *#.*//; s/ # .*//; s/"[^"]* [^"]*"//g; s/\$[{(]*[A-Za-z_][A-Za-z0-9_]*//g;
                     s#\(/usr\)*/s*bin/\([A-Za-z0-9_.+-]*\)# \2 #g;
                     s#/usr/lib/[A-Za-z0-9_./+-]*/\([A-Za-z0-9_.+-]*\)# \1 #g;
                     s#[^ "'"'"'=(]*/[^ "'"'"';)]*##g;
                     s/\b[A-Za-z_][A-Za-z0-9_]*=//g; s/\b\(for\|read -r\) [A-Za-z_ ]*//g' "$f" | tr -c 'A-Za-z0-9_.+-' '\n'
                ;;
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
            recipe_of "$t" | sed 's/#.*//' | tr -c 'A-Za-z0-9_.+-' '\n'
        done
    } | grep -E '^[A-Za-z][A-Za-z0-9_.+-]*$|^(header|find_package):' | sort -u
}

# The headers that name a package; the C and C++ libraries' own come with
# the compiler.
declare -A headers=([gtest]=libgtest-dev [benchmark]=libbenchmark-dev [xcb]=libxcb1-dev)

failed=0
checked=0
for target in run test sanitize oldcpu fuzz bench package windows windows-gui; do
    listed=" $(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s --no-print-directory print-packages TARGET="$target" | tr '\n' ' ') "
    # A listed package's direct dependencies come with it (imagemagick
    # brings the program import, g++ the compiler g++-12), as apt's lists
    # tell them, installed or not.
    brought="$listed $(apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances $listed 2>/dev/null |
        sed -n 's/^ *|\{0,1\}\(Pre\)\{0,1\}Depends: \([^ :<>]*\).*/\2/p' | tr '\n' ' ') "
    declare -A missing=()
    while read -r word; do
        [[ " ${ignore[$target]:-} $own " == *" $word "* ]] && continue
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
    done < <(words_of "$target")
    checked=$((checked + 1))
    if ((${#missing[@]} > 0)); then
        failed=$((failed + 1))
        for p in "${!missing[@]}"; do
            echo "FAILED: make $target uses${missing[$p]} (Debian package $p), which its list does not name"
        done
    fi
    unset missing
done
echo "$((checked - failed)) passed, $failed failed"
((failed == 0))
