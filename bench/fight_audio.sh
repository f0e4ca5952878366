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
source "$src/tools/realgame/realgame.sh"
x_server
export SDL_AUDIODRIVER=disk TERVANA_SEED=${TERVANA_SEED:-5}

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
        SDL_DISKAUDIOFILE="$capture" game_start "$work/run" "$build/tervana"
        wait_game_frames 1
        # Ten seconds of the game's own time: 300 frames at the shipped 60 a second.
        press mousemove --window "$(window)" 512 384 mousedown 1 keydown w
        from=$(size "$capture")
        wait_game_frames $(($(game_frames) + 300))
        press keyup w keydown Return
        wait_game_frames $(($(game_frames) + 300))
        to=$(size "$capture")
        alive=yes; running || alive="no: the game ended during the fight (the player died?)"
        xdotool keyup Return mouseup 1
        running && press key Escape && wait_score && press key Return
        ends_within 60
        printf "%-30s  %3d  %s\n" "$(basename "$(dirname "$build")")/$(basename "$build")" "$r" "$(analyse "$capture" "$from" "$to")"
        [ "$alive" = yes ] || echo "    still playing at the end: $alive"
    done
done
[ "$failures" = 0 ] || exit 1
