# shellcheck shell=bash
# Sourced by the bench scripts: whole-process timing, interleaved runs, medians, ratios, peak memory.
# Scripts run from the top of the source tree with `set -euo pipefail`.

# Milliseconds one command takes, its output discarded; a failing command ends the script.
ms() {
    local s
    s=$(date +%s%N)
    "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
    echo $((($(date +%s%N) - s) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# Peak resident memory of one run of a program (not a shell function), in MiB.
peak_mib() {
    local out
    out=$(mktemp)
    /usr/bin/time -f '%M' -o "$out" "$@" >/dev/null || { echo "failed: $*" >&2; rm -f "$out"; return 1; }
    awk '{printf "%d", $1 / 1024}' "$out"
    rm -f "$out"
}

# interleave RUNS CMD...: runs the commands (shell functions or programs without arguments) in turn,
# A, B, C, A, B, C ..., and prints the median milliseconds of each, in order. A command written
# "=name" is not timed: it prints its own milliseconds (a figure measured inside a process).
interleave() {
    local runs=$1 i cmd t
    shift
    local -a times=()
    for _ in $(seq "$runs"); do
        i=0
        for cmd in "$@"; do
            if [[ $cmd == =* ]]; then t=$("${cmd#=}"); else t=$(ms "$cmd"); fi
            times[i]+="$t "
            i=$((i + 1))
        done
    done
    local out=()
    for t in "${times[@]}"; do
        # shellcheck disable=SC2086 # one word per run
        out+=("$(median $t)")
    done
    echo "${out[*]}"
}

# Milliseconds per iteration a Google Benchmark reported for one benchmark on its console output; a
# benchmark that reported an error ends the script with it.
bench_ms() {
    awk -v name="$1" 'index($1, name "/") == 1 || $1 == name {
        if ($2 == "ERROR") { print > "/dev/stderr"; exit 1 }
        print $2; exit }' "$2"
}

# One line of the report: what, ours, the reference, the ratio.
row() { printf '%-44s %10s %12s %7s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
header() { printf '%-44s %10s %12s %7s\n' "$1" "ours (ms)" "$2 (ms)" ratio; }
