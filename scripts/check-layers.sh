#!/usr/bin/env bash
# Checks that includes between the source folders point down the layers only and form no cycle:
#   core <- reportcore <- widgets <- users masterdata documents samples reports maintenance queries <- shell
# (dbtool, stowbase and calcmodule sit beside them: dbtool and stowbase may use core only,
# calcmodule nothing).
# Prints each offending include and exits 1; prints the folder graph with -v.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
    case "$1" in
    calcmodule) echo 0 ;;
    core) echo 1 ;;
    reportcore | dbtool | stowbase) echo 2 ;;
    widgets) echo 3 ;;
    users | masterdata | documents | samples | reports | maintenance | queries) echo 4 ;;
    shell) echo 5 ;;
    *) echo 99 ;;
    esac
}

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r line; do
    file=${line%%:*}
    target=${line#*\"}
    target=${target%%/*}
    from=${file%%/*}
    [ "$from" = "$target" ] && continue
    echo "$from $target" >>"$edges"
    rf=$(rank "$from")
    rt=$(rank "$target")
    if [ "$rf" = 99 ] || [ "$rt" = 99 ]; then
        echo "unknown layer: $line"
        status=1
    elif [ "$rt" -gt "$rf" ] || { { [ "$from" = dbtool ] || [ "$from" = stowbase ]; } && [ "$target" != core ]; } || [ "$from" = calcmodule ]; then
        echo "upward include: $line"
        status=1
    fi
done < <(grep -rHoE '#include "[a-z]+/[^"]+"' --include='*.h' --include='*.cpp' .  | sed 's|^\./||')

# Subsystems of one layer may use each other, but never in a circle.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.err"; then
    echo "include cycle between folders:"
    cat "$edges.err"
    status=1
fi
rm -f "$edges.err"
if [ "${1:-}" = -v ]; then
    sort "$edges" | uniq -c | awk '{printf "%-12s -> %-12s (%d includes)\n", $2, $3, $1}'
fi
exit $status
