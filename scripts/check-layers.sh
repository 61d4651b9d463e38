#!/usr/bin/env bash
# Checks that includes between the source folders point down the layers only and form no cycle:
#   core <- domain <- reportcore <- widgets <- users masterdata documents samples reports maintenance queries <- shell
# (stowbase and tools sit beside them and may use core only; calcmodule uses nothing). Inside domain
# the subsystems (domain/documents, domain/queries, ...) are nodes of their own and must form no cycle.
# Prints each offending include and exits 1; prints the folder graph with -v.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
    case "$1" in
    calcmodule) echo 0 ;;
    core) echo 1 ;;
    domain/*) echo 2 ;;
    stowbase | tools) echo 2 ;;
    reportcore) echo 3 ;;
    widgets) echo 4 ;;
    users | masterdata | documents | samples | reports | maintenance | queries) echo 5 ;;
    shell) echo 6 ;;
    *) echo 99 ;;
    esac
}

# The node of a path: its first folder, or the subsystem folder inside domain.
node() {
    case "$1" in
    domain/*/*) echo "${1%/*}" | cut -d/ -f1-2 ;;
    *) echo "${1%%/*}" ;;
    esac
}

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r line; do
    file=${line%%:*}
    target=${line#*\"}
    target=${target%\"}
    from=$(node "$file")
    to=$(node "$target")
    [ "$from" = "$to" ] && continue
    echo "$from $to" >>"$edges"
    rf=$(rank "$from")
    rt=$(rank "$to")
    if [ "$rf" = 99 ] || [ "$rt" = 99 ]; then
        echo "unknown layer: $line"
        status=1
    elif [ "$rt" -gt "$rf" ] || { { [ "$from" = tools ] || [ "$from" = stowbase ]; } && [ "$to" != core ]; } ||
        [ "$from" = calcmodule ]; then
        echo "upward include: $line"
        status=1
    fi
done < <(grep -rHoE '#include "[a-z]+/[^"]+"' --include='*.h' --include='*.cpp' . | sed 's|^\./||')

# Subsystems of one layer may use each other, but never in a circle.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.err"; then
    echo "include cycle between folders:"
    cat "$edges.err"
    status=1
fi
rm -f "$edges.err"
if [ "${1:-}" = -v ]; then
    sort "$edges" | uniq -c | awk '{printf "%-20s -> %-20s (%d includes)\n", $2, $3, $1}'
fi
exit $status
