#!/usr/bin/env bash
# Measures the start of the real game under Xvfb, several launches of each build given,
# taken in turn so that builds compared share the machine's moods: the shipped config.txt
# and map.txt, TERVANA_SEED=4. Per launch: the time from the launching shell to the first
# loading screen shown and to the first frame of play (the first frame-log line with more
# than 1000 draws), the peak resident memory (VmHWM) after 3 s of play, how long the first
# frame of play was busy and the busiest frame of the first second of play. Ends with the
# median of every column per build; with -t, also the timeline of the last launch of each
# build: every mark the game logs (TERVANA_START_LOG) and every frame presented up to the
# first frame of play, in milliseconds from the launch.
#
# Usage: bench/startup.sh [-r runs] [-t] [build folder ...]
#   for example: bash bench/startup.sh -r 5 -t /work/old-build build
set -uo pipefail
runs=5 timeline=no
while getopts "r:t" opt; do
    case $opt in
        r) runs=$OPTARG ;;
        t) timeline=yes ;;
        *) echo "usage: $0 [-r runs] [-t] [build folder ...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
build_folders "$@" || exit 2
x_server
export SDL_AUDIODRIVER=dummy

firstPlay() { awk '$2 > 1000 { print NR; exit }' "$framelog" 2>/dev/null; }
_played() { local n; n=$(firstPlay); [ -n "$n" ] && [ "$(wc -l <"$framelog")" -ge $((n + 180)) ]; }

# One launch of build $1; prints its row and keeps its logs for the timeline.
measure() {
    local build=$1 name=$2 r=$3 launched pid hwm
    run_folder "$build"
    rm -f "$work/start.txt"
    launched=$(date +%s%6N)
    TERVANA_SEED=4 TERVANA_START_LOG="$work/start.txt" game_start "$work/run" "$build/tervana"
    pid=$game
    # 3 s of play at 60 frames a second after the first frame of play.
    wait_for 60 "3 s of play ($name run $r)" _ended_or _played || return
    hwm=$(awk '/VmHWM/{print int($2/1024)}' /proc/$pid/status 2>/dev/null)
    kill -TERM "$pid" 2>/dev/null
    ends_within 30
    awk -v launched="$launched" -v run="$r" -v name="$name" -v hwm="${hwm:--}" '
        NR == 1 { first = ($1 - launched) / 1000 }
        play == 0 && $2 > 1000 { play = NR; start = ($1 - launched) / 1000; busy1 = $4 / 1000 }
        play && NR < play + 60 && $4 / 1000 > worst { worst = $4 / 1000 }
        END {
            timed = NF >= 4  # a frame log without busy times: "-"
            printf "%-8s %3d %14.0f %15.0f %9s %14s %15s\n", name, run, first, start, hwm,
                timed ? sprintf("%.2f", busy1) : "-", timed ? sprintf("%.2f", worst) : "-"
        }' "$framelog"
    cp "$framelog" "$work/$name-frames.txt"
    cp "$work/start.txt" "$work/$name-start.txt" 2>/dev/null || : >"$work/$name-start.txt"
    echo "$launched" >"$work/$name-launched.txt"
}

echo "$runs launches per build, alternating; shipped config.txt and map.txt, TERVANA_SEED=4"
side_by_side "build    run first-screen-ms first-play-ms peak-MiB first-busy-ms worst-busy-1s" "14 15 9 14 15"
if [ $timeline = yes ]; then
    for k in "${!builds[@]}"; do
        name="build$((k + 1))"
        echo "timeline of the last launch of $name (ms from the launch; a frame: when it was shown, how long it was busy):"
        { awk '{ t = $1; $1 = ""; printf "%s mark%s\n", t, $0 }' "$work/$name-start.txt"
          awk '{ printf "%s frame %d: %d draws, busy %.1f ms\n", $1, NR, $2, $4 / 1000 } $2 > 1000 { exit }' "$work/$name-frames.txt"
        } | sort -n -k1,1 | awk -v launched="$(cat "$work/$name-launched.txt")" '{ t = $1; $1 = ""; printf "%8.1f %s\n", (t - launched) / 1000, $0 }'
    done
fi
[ "$failures" = 0 ] || exit 1
