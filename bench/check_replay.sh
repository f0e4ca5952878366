#!/usr/bin/env bash
# How many times faster than real time `tervana --check-replay` checks each golden replay:
# the replay's frames at 60 a second, divided by the median of several whole runs of the
# program (start, loading, play and verdict). Two figures per replay: by the wall clock, and
# by the CPU time the process used (perf's task-clock, or user + system time where perf is
# missing), which a machine busy with other work changes far less.
#
# Usage: bench/check_replay.sh [-r runs] [build folder]   (default: 5 runs, build)
set -uo pipefail
runs=5
while getopts "r:" opt; do
    case $opt in
        r) runs=$OPTARG ;;
        *) echo "usage: $0 [-r runs] [build folder]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
program=$build/tervana
[ -x "$program" ] || { echo "$0: no program at $program" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run: prints "wall-seconds cpu-seconds"; the check must pass. Under perf, the wall time
# is perf's own measure of the program (duration_time): perf's start, some 70 ms here, is no
# part of the check.
measure() {
    local replay=$1 start end
    if command -v perf >/dev/null && perf stat -x, -e task-clock,duration_time -o "$work/stat" true 2>/dev/null; then
        perf stat -x, -e task-clock,duration_time -o "$work/stat" "$program" --check-replay "$replay" >"$work/out" 2>&1 || return 1
        awk -F, '/task-clock/ { cpu = $1 / 1000 } /duration_time/ { wall = $1 / 1e9 } END { printf "%.4f %.4f\n", wall, cpu }' "$work/stat"
    else
        start=$(date +%s%N)
        /usr/bin/time -f "%U %S" -o "$work/stat" "$program" --check-replay "$replay" >"$work/out" 2>&1 || return 1
        end=$(date +%s%N)
        awk -v us=$(( (end - start) / 1000 )) '{ printf "%.4f %.4f\n", us / 1e6, $1 + $2 }' "$work/stat"
    fi
}

printf "%-20s %7s %9s %9s %8s %8s\n" replay frames wall-s cpu-s x-wall x-cpu
status=0
for replay in "$src"/tests/replays/*.replay; do
    : >"$work/times"
    for _ in $(seq "$runs"); do
        measure "$replay" >>"$work/times" || { echo "$0: the check of $replay failed:" >&2; cat "$work/out" >&2; status=1; continue 2; }
    done
    frames=$(grep -Eo '[0-9]+ frames' "$work/out" | grep -Eo '[0-9]+')
    wall=$(awk '{ print $1 }' "$work/times" | median)
    cpu=$(awk '{ print $2 }' "$work/times" | median)
    awk -v n="$(basename "$replay")" -v f="$frames" -v w="$wall" -v c="$cpu" \
        'BEGIN { printf "%-20s %7d %9.3f %9.3f %8.1f %8.1f\n", n, f, w, c, f / 60 / w, f / 60 / c }'
done
exit $status
