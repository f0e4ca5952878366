#!/usr/bin/env bash
# Measures the mix of the real game in a fight: each given build plays TERVANA_SEED (5 unless set) under
# Xvfb with SDL's disk audio driver, and the script fires for ten seconds from the first
# game frame on: five seconds holding the left button while walking forward, five holding
# the left button and Enter. Of the audio written meanwhile it prints the share of samples
# at the 16-bit clamp (overall and in the worst tenth of a second), the RMS and the peak.
# Usage: bench/fight_audio.sh [runs] build-folder...   (for example: 3 build ../old/build)
set -uo pipefail
runs=3
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then runs=$1; shift; fi
[ $# -gt 0 ] || set -- build
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
xvfb="" game=""
trap 'kill $game $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for n in $(seq 200 249); do [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }; done
Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display SDL_AUDIODRIVER=disk TERVANA_NO_MESSAGEBOX=1 TERVANA_SEED=${TERVANA_SEED:-5}
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# Prints one row for the samples from byte $2 to byte $3 of the capture $1.
analyse() {
    python3 - "$@" <<'EOF'
import array, math, sys
path, start, end = sys.argv[1], int(sys.argv[2]) // 4 * 4, int(sys.argv[3]) // 4 * 4
with open(path, "rb") as f:
    f.seek(start)
    s = array.array("h", f.read(end - start))
n = len(s)
if n < 4410 * 2:
    print("   no audio captured"); sys.exit()
clamped = [v == 32767 or v == -32768 for v in s]
tenth = 4410 * 2
worst = max(sum(clamped[i:i + tenth]) / tenth for i in range(0, max(n - tenth, 0) + 1, tenth))
rms = math.sqrt(sum(v * v for v in s) / n) / 32768
peak = max(max(s), -min(s)) / 32768
db = lambda v: 20 * math.log10(v) if v > 0 else -math.inf
print("%7.2f  %10.4f  %11.2f  %8.2f  %8.2f" % (n / 2 / 44100, 100 * sum(clamped) / n, 100 * worst, db(rms), db(peak)))
EOF
}

echo "build                           run  seconds  at-clamp-%  worst-0.1s-%  RMS-dBFS  peak-dBFS"
for build in "$@"; do
    build=$(cd "$build" && pwd)
    for r in $(seq "$runs"); do
        rm -rf "$work/run" && mkdir -p "$work/run"
        cp "$build"/run/*.png "$build"/run/*.ogg "$src"/data/config.txt "$src"/data/map.txt "$work/run/"
        capture="$work/capture.raw"
        rm -f "$capture"
        log="$work/frames.txt"
        rm -f "$log"
        (cd "$work/run" && SDL_DISKAUDIOFILE="$capture" TERVANA_FRAME_LOG="$log" exec "$build/tervana" >"$work/out.txt" 2>&1) &
        game=$!
        wid=$(timeout 20 xdotool search --sync --pid "$game" | head -1)  # by process: not the last run's window
        xdotool windowfocus --sync "$wid"
        # The frame log has a line per presented frame: 16 loading screens, then play.
        for i in $(seq 200); do [ -f "$log" ] && [ "$(wc -l <"$log")" -gt 16 ] && break; sleep 0.05; done
        xdotool mousemove --window "$wid" 512 384 mousedown 1 keydown w
        from=$(size "$capture")
        sleep 5
        xdotool keyup w keydown Return
        sleep 5
        to=$(size "$capture")
        alive=yes; kill -0 $game 2>/dev/null || alive="no: the game ended during the fight (the player died?)"
        xdotool keyup Return mouseup 1 key Escape; sleep 0.5; xdotool key Return
        for i in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
        kill $game 2>/dev/null; wait $game 2>/dev/null; game=""
        printf "%-30s  %3d  %s\n" "$(basename "$(dirname "$build")")/$(basename "$build")" "$r" "$(analyse "$capture" "$from" "$to")"
        [ "$alive" = yes ] || echo "    still playing at the end: $alive"
    done
done
