#!/bin/sh
# The Debian packages of the named lists of tools/packages.list with those
# of the lists they build on, sorted, one a line; without a name, those of
# every list. An unknown name is an error.
#   tools/packages.sh [LIST...]
exec awk -v wanted="$*" '
    /^[ \t]*(#|$)/ { next }
    /^[ \t]/ { own[name] = own[name] " " $0; next }
    {
        name = $0; sub(/:.*/, "", name)
        rest = $0; sub(/^[^:]*:/, "", rest)
        bases = rest; sub(/\|.*/, "", bases)
        own[name] = rest; sub(/^[^|]*\|?/, "", own[name])
        base[name] = bases == "" ? "-" : bases
        order[++n] = name
    }
    function add(list,   i, k, b, p) {
        if (!(list in own)) { print "no package list " list > "/dev/stderr"; bad = 1; return }
        if (list in done) return
        done[list] = 1
        k = split(own[list], p, /[ \t]+/)
        for (i = 1; i <= k; i++) if (p[i] != "") packages[p[i]] = 1
        k = split(base[list], b, /[ \t]+/)
        for (i = 1; i <= k; i++) if (b[i] != "" && b[i] != "-") add(b[i])
    }
    END {
        k = split(wanted, w, /[ \t]+/)
        for (i = 1; i <= k; i++) if (w[i] != "") { add(w[i]); any = 1 }
        if (!any) for (i = 1; i <= n; i++) add(order[i])
        if (bad) exit 1
        for (p in packages) print p | "LC_ALL=C sort"
    }' "$(dirname "$0")/packages.list"
