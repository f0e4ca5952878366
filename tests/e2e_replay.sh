#!/usr/bin/env bash
# Replays of the real program under Xvfb:
#   1. a scripted game records last.replay; --check-replay of it exits 0 and prints its frames
#      and score;
#   2. watching it shows the loading screen, the game and a score screen identical to the one
#      the game showed; it writes no replay and no export file; Escape ends it with 0;
#   3. Escape ends watching in the middle of play;
#   4. frames of a game and the same frames watched again are the same, pixel for pixel;
#   5. a file that is no replay, and an unknown option, end with a message and exit code 2.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
x_server

window_shot() { import -window "$(window)" "$work/$1.png" 2>/dev/null; }
same_as() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = 0 ]; }
frames_on() { wait_game_frames $(($(game_frames) + $1)); }  # frames_on N: N more game frames

# A crowded island: enemies wound one another from the first frame, so the score grows at once.
crowded="200
8
20
2
4
8
6
"

# --- 1. a game, recorded -----------------------------------------------------------------------
run_folder "$build" "$crowded"
TERVANA_SEED=11 game_start "$work/run" "$build/tervana"
wait_game_frames 1
press keydown w; frames_on 90
press mousemove_relative -- 30 0 mousedown 1; frames_on 90
xdotool mouseup 1 keyup w
press key Escape
wait_score
window_shot played
press key Return
ends_within 60
[ "$code" = 0 ] || fail "the game ended with $code"
checked=$("$build/tervana" --check-replay "$work/run/last.replay" 2>&1)
[ $? = 0 ] || fail "the check of the game's own replay failed: $checked"
echo "$checked"
echo "$checked" | grep -Eq '[0-9]+ frames, score [1-9][0-9]*:' || fail "the check gives no frames and score above 0: $checked"

# --- 2. watching it -----------------------------------------------------------------------------
cp "$work/run/last.replay" "$work/kept.replay"
before=$(md5sum <"$work/run/last.replay"; stat -c %Y "$work/run/mapall.map")
game_start "$work/run" "$build/tervana" --replay "$work/kept.replay"
wait_game_frames 1
wait_score
window_shot watched
differ=$(compare -metric AE "$work/played.png" "$work/watched.png" null: 2>&1)
[ "$differ" = 0 ] || fail "the watched score screen differs from the played one in $differ pixels"
press key Escape
ends_within 60
[ "$code" = 0 ] || fail "Escape on the watched score screen ended with $code"
after=$(md5sum <"$work/run/last.replay"; stat -c %Y "$work/run/mapall.map")
[ "$before" = "$after" ] || fail "watching wrote a replay or an export file"

# --- 3. Escape while watching --------------------------------------------------------------------
game_start "$work/run" "$build/tervana" --replay "$work/kept.replay"
wait_game_frames 1
press key Escape
ends_within 60
[ "$code" = 0 ] || fail "Escape while watching ended with $code"
[ "$(score_frames)" = 0 ] || fail "Escape while watching showed the score screen"

# --- 4. the same frames ---------------------------------------------------------------------------
# The game keeps the pictures of chosen frames beside its frame log (TERVANA_FRAME_SHOTS);
# the frames of a game that walks, turns and fires, and the same frames watched again, must
# be the same pixel for pixel. Frames count from the first loading screen; play starts at 17.
shots=60,150,240
run_folder "$build"
TERVANA_SEED=4 TERVANA_FRAME_SHOTS=$shots game_start "$work/run" "$build/tervana"
wait_game_frames 1
press keydown w mousedown 1; frames_on 80
press mousemove_relative -- 45 0; frames_on 40
press keyup w keydown d; frames_on 130
xdotool keyup d mouseup 1
press key Escape
wait_score
press key Return
ends_within 60
for n in ${shots//,/ }; do mv "$framelog-$n.png" "$work/played-$n.png" 2>/dev/null || fail "the game kept no picture of frame $n"; done
cp "$work/run/last.replay" "$work/frames.replay"
TERVANA_FRAME_SHOTS=$shots game_start "$work/run" "$build/tervana" --replay "$work/frames.replay"
wait_score
press key Escape
ends_within 60
for n in ${shots//,/ }; do
    [ -f "$framelog-$n.png" ] || { fail "watching kept no picture of frame $n"; continue; }
    mv "$framelog-$n.png" "$work/watched-$n.png"
    same_as played-$n watched-$n || fail "frame $n watched differs from frame $n played"
done
same_as played-60 played-240 && fail "the game's frames 60 and 240 are the same: the script moved nothing"

# --- 5. bad input ----------------------------------------------------------------------------------
cp "$work/run/config.txt" "$work/config.replay"
(cd "$work/run" && "$build/tervana" --replay "$work/config.replay" >"$work/out.txt" 2>&1)
code=$?
[ "$code" = 2 ] || fail "a file that is no replay: exit $code"
grep -q 'config.replay.*not a Tervana replay' "$work/out.txt" || fail "no clear message: $(cat "$work/out.txt")"
"$build/tervana" --bogus >"$work/out.txt" 2>&1
code=$?
[ "$code" = 2 ] && grep -q usage "$work/out.txt" || fail "an unknown option: exit $code, $(cat "$work/out.txt")"

report replay
