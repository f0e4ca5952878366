#!/usr/bin/env bash
# Measures the real game under Xvfb at 1024 x 768 and 60 frames per second, over several
# runs: the time from start to the first game frame, the peak memory, the resident memory
# during play, and the mean and worst frame times over 2000 game frames.
# Usage: bench/frames.sh [build folder] [runs]
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for n in $(seq 150 199); do [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }; done
Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

frames=2000
echo "run  start-ms  peak-MiB  rss@100-MiB  rss@2000-MiB  mean-ms  worst-ms  over-20ms  game-frames"
for r in $(seq "$runs"); do
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$build"/run/*.png "$build"/run/*.ogg "$src"/data/config.txt "$src"/data/map.txt "$work/run/"
    log="$work/frames$r.txt"
    launched=$(date +%s%6N)
    (cd "$work/run" && TERVANA_FRAME_LOG="$log" exec /usr/bin/time -f "%M" -o "$work/peak$r.txt" "$build/tervana") &
    timer=$!
    sleep 0.3
    pid=$(pgrep -n -x tervana)
    rss100="" rss2000=""
    # 16 loading screens come first; stop after `frames` game frames have been presented.
    while :; do
        n=$(wc -l <"$log" 2>/dev/null || echo 0)
        [ -z "$rss100" ] && [ "$n" -ge 116 ] && rss100=$(awk '/VmRSS/{print int($2/1024)}' /proc/$pid/status)
        [ "$n" -ge $((16 + frames + 1)) ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    rss2000=$(awk '/VmRSS/{print int($2/1024)}' /proc/$pid/status 2>/dev/null)
    wid=$(xdotool search --name '^Tervana$' | head -1)
    xdotool windowfocus "$wid" key Escape; sleep 0.3; xdotool key Return
    wait $timer
    awk -v launched="$launched" -v frames="$frames" -v run="$r" -v peak="$(cat "$work/peak$r.txt")" \
        -v rss100="$rss100" -v rss2000="$rss2000" '
        NR == 17 { start = ($1 - launched) / 1000 }
        NR > 17 && NR <= 17 + frames { dt = ($1 - prev) / 1000; sum += dt; if (dt > worst) worst = dt; if (dt > 20) late++; n++; if ($2 > 100) game++ }
        { prev = $1 }
        END { printf "%3d  %8.0f  %8.0f  %11s  %12s  %7.2f  %8.2f  %9d  %d\n", run, start, peak / 1024, rss100, rss2000, sum / n, worst, late, game }' "$log"
done
