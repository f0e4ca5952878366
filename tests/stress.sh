#!/usr/bin/env bash
# Runs the tests that drive the real program and the SDL tests (ctest's label "display") N
# times beside two CPU-bound processes, then N times on an otherwise idle machine, and
# prints how many runs passed each way. A wait that holds only at one machine speed shows
# here as a failure under load or when idle.
# Usage: bash tests/stress.sh [N] [build folder]   (N 10, build folder "build" unless given;
# the folder must have been built with the tests, as test.sh does)
set -uo pipefail
runs=${1:-10}
build=$(cd "${2:-$(dirname "$0")/../build}" && pwd)
logs=$(mktemp -d)
burners=()
stop_burners() { [ ${#burners[@]} = 0 ] || kill "${burners[@]}" 2>/dev/null; burners=(); }
trap 'stop_burners' EXIT

series() {  # series NAME: N runs of the display tests; prints the tally
    local passed=0
    for r in $(seq "$runs"); do
        if ctest --test-dir "$build" -L display --output-on-failure >"$logs/$1-$r.txt" 2>&1; then
            passed=$((passed + 1))
        else
            echo "$1 run $r failed:"; grep -E "FAIL|Failed|\*\*\*" "$logs/$1-$r.txt" | head -20
        fi
    done
    echo "$1: $passed of $runs runs passed"
    [ $passed = "$runs" ]
}

for n in 1 2; do (while :; do :; done) & burners+=($!); done
series "beside two busy processes"; loaded=$?
stop_burners
series "idle"; idle=$?
echo "logs of every run: $logs"
[ $loaded = 0 ] && [ $idle = 0 ]
