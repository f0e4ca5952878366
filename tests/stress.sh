#!/usr/bin/env bash
# Runs the test suite as test.sh does (ctest -j2: the unit and pixel tests, the golden replays,
# the runs of the real program) N times beside six CPU-bound processes, then N times on an
# otherwise idle machine, and prints how long each run took and how many passed each way. On
# two cores the six busy processes, at the suite's own priority, leave it about a quarter of
# the machine: a wait that holds only at one machine speed, or a timeout that measures speed
# instead of catching a hang, shows here as a failure under load or when idle.
# Usage: bash tests/stress.sh [N] [build folder] [ctest arguments...]
#   N 1 and the build folder "build" unless given; the folder must have been built with the
#   tests, as test.sh does. Further arguments narrow the run, e.g. `-L display`.
set -uo pipefail
runs=${1:-1}
build=$(cd "${2:-$(dirname "$0")/../build}" && pwd)
shift $(($# < 2 ? $# : 2))
busy=6
logs=$(mktemp -d)
burners=()
stop_burners() { [ ${#burners[@]} = 0 ] || kill "${burners[@]}" 2>/dev/null; burners=(); }
trap 'stop_burners' EXIT

series() {  # series NAME [CTEST ARGS...]: N runs of the suite; prints each one's time and the tally
    local name=$1 passed=0 began took
    shift
    for r in $(seq "$runs"); do
        began=$(date +%s)
        if ctest --test-dir "$build" -j2 --output-on-failure "$@" >"$logs/$name-$r.txt" 2>&1; then
            passed=$((passed + 1))
            took=$(($(date +%s) - began))
            echo "$name run $r passed in $took s"
        else
            took=$(($(date +%s) - began))
            echo "$name run $r failed in $took s:"; grep -E "FAIL|Failed|\*\*\*|never came" "$logs/$name-$r.txt" | head -20
        fi
    done
    echo "$name: $passed of $runs runs passed"
    [ $passed = "$runs" ]
}

for n in $(seq $busy); do (while :; do :; done) & burners+=($!); done
series "beside $busy busy processes" "$@"; loaded=$?
stop_burners
series "idle" "$@"; idle=$?
echo "logs of every run: $logs"
[ $loaded = 0 ] && [ $idle = 0 ]
