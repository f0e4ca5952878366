#!/usr/bin/env bash
# Measures the real game under Xvfb at 1024 x 768 over 2000 game frames (fewer when the
# player dies first: the score screen is not measured), several runs of each build given,
# taken in turn so that builds compared share the machine's moods. Per run: the time from
# start to the first game frame, the peak memory, the resident memory during play, the
# process CPU time per game frame (utime + stime from /proc/PID/stat), the median, mean and
# worst time between presented game frames, the frames over 17 ms, the longest a frame was
# busy (from the end of the previous frame's wait to its picture done: its own cost, apart
# from how late the system woke it), the frames busy for longer than a frame lasts at the
# rate, the longest busy frame among those that drew ground into a canvas, the game frames
# measured and the chunks of ground drawn off screen (the last four where the build logs
# what they need). Run r uses the seed
# 20261217 + r for every build. Ends with the median of every column per build.
#
# Usage: bench/frames.sh [-r runs] [-f rate] [-w] [-k folder] [build folder ...]
#   -r runs   runs per build (default 5)
#   -f rate   the frame rate on line 4 of config.txt (default 60; 0 presents without waiting)
#   -w        walk: an island of open land, a fixed seed, and the player walking and strafing
#             up the island (W with D, then W with A, 4 s each) for the whole measurement
#   -k folder keep each run's frame log there, as build<k>-run<r>.txt: per frame the wall
#             clock, draws, canvas fills, busy and in-present microseconds
set -uo pipefail
runs=5 rate=60 walk=no keep=""
while getopts "r:f:wk:" opt; do
    case $opt in
        r) runs=$OPTARG ;;
        f) rate=$OPTARG ;;
        w) walk=yes ;;
        k) keep=$OPTARG; mkdir -p "$keep" || exit 2 ;;
        *) echo "usage: $0 [-r runs] [-f rate] [-w] [-k folder] [build folder ...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
build_folders "$@" || exit 2
walker=""
at_exit 'kill $walker'
x_server
export SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1
ticks=$(getconf CLK_TCK)
frames=2000

runfolder() {  # the build's images and sounds, the shipped settings at the chosen rate
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$1"/run/*.png "$1"/run/*.ogg "$src"/data/map.txt "$work/run/"
    printf '1024\n768\n0\n%s\n' "$rate" >"$work/run/config.txt"
    # Open land over the whole grid: one huge room, so no wall stops the walk.
    [ $walk = yes ] && printf '3\n10\n10\n5\n5\n2047\n1\n' >"$work/run/map.txt"
}
cpuTicks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }
lines() { wc -l 2>/dev/null <"$1" || echo 0; }
walkUp() {  # W held throughout, D and A in turn: up the island in a zig-zag; one process
    local steps=()
    for i in $(seq 30); do steps+=(keydown d sleep 4 keyup d keydown a sleep 4 keyup a); done
    exec xdotool keydown w "${steps[@]}"
}

# One run of build $1; prints its row.
measure() {
    local build=$1 name=$2 r=$3 log="$work/frames.txt" launched pid n rss100="" rss2000="" cpu0="" n0="" cpu1 n1 slept=""
    runfolder "$build"
    rm -f "$log"
    launched=$(date +%s%6N)
    (cd "$work/run" && TERVANA_SEED=$((20261217 + r)) TERVANA_FRAME_LOG="$log" exec /usr/bin/time -f "%M" -o "$work/peak.txt" "$build/tervana") &
    game=$! framelog=$log out=/dev/null
    wait_for 30 "the game under /usr/bin/time" eval 'pid=$(pgrep -P $game -x tervana)' || return
    window_pid=$pid
    # 16 loading screens come first; stop after `frames` game frames have been presented, or
    # when the score screen shows (the player died): its frames draw one text only.
    local deadline=$(($(now) + 600000))
    while [ "$(now)" -lt $deadline ] || { fail "$name run $r: $frames game frames not presented in 10 minutes"; false; }; do
        n=$(lines "$log")
        if [ -z "$cpu0" ] && [ "$n" -ge 17 ]; then
            cpu0=$(cpuTicks "$pid") n0=$n
            if [ $walk = yes ]; then
                press >/dev/null
                walkUp & walker=$!
            fi
        fi
        [ -z "$rss100" ] && [ "$n" -ge 116 ] && rss100=$(awk '/VmRSS/{print int($2/1024)}' /proc/$pid/status)
        [ "$n" -ge $((16 + frames + 1)) ] && break
        [ "$n" -gt 17 ] && [ "$(tail -1 "$log" | cut -d' ' -f2)" -le 100 ] && break
        kill -0 "$pid" 2>/dev/null || break
        # Seldom, and not at all while most frames are measured: on two cores the processes
        # this loop starts disturb the frames it measures.
        if [ -n "$rss100" ] && [ "$rate" -gt 0 ] && [ -z "$slept" ]; then
            slept=yes
            sleep $((frames / rate - 3))
        fi
        sleep 0.5
    done
    cpu1=$(cpuTicks "$pid") n1=$(awk '$2 > 1000' "$log" | wc -l)
    n0=$((n0 - 16))
    rss2000=$(awk '/VmRSS/{print int($2/1024)}' /proc/$pid/status 2>/dev/null)
    if [ -n "$walker" ]; then kill $walker 2>/dev/null; wait $walker 2>/dev/null; walker=""; xdotool keyup w a d; fi
    running && press key Escape && wait_score && press key Return
    ends_within 60
    [ "$code" = 0 ] || fail "$name run $r: the game ended with '$code'"
    local cpu=$(awk -v a="$cpu0" -v b="$cpu1" -v n0="$n0" -v n1="$n1" -v t="$ticks" 'BEGIN { if (n1 > n0) printf "%.2f", (b - a) * 1000 / t / (n1 - n0); else print "-" }')
    local median=$(awk -v frames=$frames 'NR > 17 && NR <= 17 + frames && $2 > 1000 { print ($1 - prev) / 1000 } { prev = $1 }' "$log" | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", NR ? v[int((NR + 1) / 2)] : 0 }')
    awk -v launched="$launched" -v frames="$frames" -v run="$r" -v name="$name" -v peak="$(cat "$work/peak.txt")" \
        -v rss100="$rss100" -v rss2000="$rss2000" -v cpu="$cpu" -v median="$median" -v rate="$rate" '
        NR == 17 { start = ($1 - launched) / 1000 }
        NR > 17 && NR <= 17 + frames && $2 > 1000 {
            dt = ($1 - prev) / 1000; sum += dt; if (dt > worst) worst = dt; if (dt > 17) late++; n++
            if (NF >= 3) { chunks += $3; logged = 1 }
            if (NF >= 4) { b = $4 / 1000; timed = 1; if (b > busy) busy = b; if (rate > 0 && b > 1000 / rate) over++; if ($3 > 0 && b > fill) fill = b }
        }
        { prev = $1 }
        END {
            busyMs = timed ? sprintf("%.2f", busy) : "-"
            overs = (timed && rate > 0) ? over + 0 : "-"
            fillMs = (timed && logged) ? sprintf("%.2f", fill) : "-"
            printf "%-8s %3d %8.0f %8.0f %11s %12s %9s %9s %7.2f %8.2f %9d %13s %9s %13s %11d %7s\n", name, run, start, peak / 1024, rss100, rss2000, cpu, median, sum / n, worst, late, busyMs, overs, fillMs, n, logged ? chunks : "-"
        }' "$log"
    [ -z "$keep" ] || cp "$log" "$keep/$name-run$r.txt"
}

echo "frame rate $rate, walk $walk, $frames game frames per run"
side_by_side "build    run start-ms peak-MiB rss@100-MiB rss@2000-MiB cpu-ms/fr median-ms mean-ms worst-ms over-17ms worst-busy-ms busy>frame worst-fill-ms game-frames chunks" \
    "8 8 11 12 9 9 7 8 9 13 9 13 11 7"
[ "$failures" = 0 ] || exit 1
