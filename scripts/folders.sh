#!/usr/bin/env bash
# Prints which folder includes which (one line an edge, with the number of
# #include lines behind it), then the knots of folders that reach each other
# through their includes, the pairs that include each other, and every
# include that the floor table below forbids. Exits 1 when there is any.
# Usage: scripts/folders.sh [--quiet]   (--quiet prints only the faults)
set -euo pipefail
cd "$(dirname "$0")/.."

# The floors, lowest first. A folder may include its own headers and those
# of folders on lower floors; folders on one floor do not include each other.
# The platform's own root (os2.h and its kin) is the header set over all of
# its services, so it stands on top.
app_floors=(
    "app"
    "filelist"
    "status print fileops"
    "launcher"
    "notebook"
    "shell"
)
platform_floors=(
    "dos"
    "prf"
    "spl"
    "gpi res"
    "win"
    "drg hm wp app"
    "os2"
)

quiet=0
[ "${1:-}" = "--quiet" ] && quiet=1

# floor_table REALM FLOORS...: prints "realm/folder floor" for each folder.
floor_table() {
    local realm="$1" n=0 f
    shift
    for floor in "$@"; do
        n=$((n + 1))
        for f in $floor; do echo "$realm$f $n"; done
    done
}

# include_edges: prints "from to" for every quoted include between folders.
# An include "x/y.h" names folder x of the including file's realm (the
# application's top folders, or platform/); a bare "y.h" is the file's own.
include_edges() {
    local file dir realm target
    while IFS= read -r file; do
        dir=${file%/*}
        case "$dir" in
            platform) realm=platform/; dir=platform/os2 ;;
            platform/*) realm=platform/; dir=${dir#platform/}; dir=platform/${dir%%/*} ;;
            *) realm=; dir=${dir%%/*} ;;
        esac
        grep -ho '^#include "[^"]*/[^"]*"' "$file" | sed 's/^#include "\([^/]*\)\/.*/\1/' |
            while IFS= read -r target; do
                [ "$realm$target" != "$dir" ] && echo "$dir $realm$target"
            done || true
    done < <(find app shell filelist fileops launcher notebook print status platform \
                  -name '*.h' -o -name '*.cpp' | sort)
}

floors=$( { floor_table "" "${app_floors[@]}"; floor_table platform/ "${platform_floors[@]}"; } )
edges=$(include_edges | sort | uniq -c | awk '{ print $2, $3, $1 }')

[ "$quiet" = 1 ] || { echo "# folder -> folder (#include lines)"; echo "$edges" | awk '{ printf "%-20s -> %-20s %4d\n", $1, $2, $3 }'; }

# Each fault is one line, sorted: the knots (folders that reach each other
# through their includes), the pairs that include each other directly, and
# the includes the floors forbid.
names=$(awk '{ print $1; print $2 }' <<<"$edges" | sort -u | tr '\n' ' ')
faults=$(awk -v names="$names" '
    NR == FNR { floor[$1] = $2; next }
    { from = $1; to = $2; edge[from, to] = $3; node[from]; node[to]
      if (!(from in floor) || !(to in floor))
          print "3 not in the floor table: " from " -> " to
      else if (floor[to] >= floor[from])
          print "3 forbidden: " from " -> " to " (" $3 ")" }
    END {
        for (a in node) for (b in node) reach[a, b] = ((a, b) in edge)
        for (k in node) for (a in node) if (reach[a, k]) for (b in node) if (reach[k, b]) reach[a, b] = 1
        for (a in node) {
            if (!reach[a, a]) continue
            first = 1
            for (b in node) if (b < a && reach[a, b] && reach[b, a]) first = 0
            if (!first) continue
            knot = a
            n = split(names, sorted, " ")
            for (i = 1; i <= n; i++) { b = sorted[i]; if (b > a && reach[a, b] && reach[b, a]) knot = knot " " b }
            print "1 knot: " knot
        }
        for (e in edge) {
            split(e, p, SUBSEP)
            if (p[1] < p[2] && ((p[2], p[1]) in edge)) print "2 two-way: " p[1] " <-> " p[2]
        }
    }' <(echo "$floors") <(echo "$edges") | sort | cut -d' ' -f2-)

[ -n "$faults" ] && echo "$faults"
count=$(grep -c . <<<"$faults" || true)
echo "$count faults"
[ "$count" -eq 0 ]
