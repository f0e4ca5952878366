#!/usr/bin/env bash
# Replays of the real program under Xvfb:
#   1. a scripted game records last.replay; --check-replay of it exits 0 and prints its frames
#      and score;
#   2. watching it shows the loading screen, the game and a score screen identical to the one
#      the game showed; it writes no replay and no export file; Escape ends it with 0;
#   3. Escape ends watching in the middle of play;
#   4. watching shows the pictures the game showed, pixel for pixel, in the same order;
#   5. a file that is no replay, and an unknown option, end with a message and exit code 2.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tests/lib/realgame.sh"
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

# --- 4. the same pictures -------------------------------------------------------------------------
# On the shipped island of seed 4 no enemy comes near the start, so the picture stands still
# while the player does: at the start, and again after a walk. Watching must show both
# pictures, pixel for pixel, in the same order.
still() {  # still NAME: two screenshots ten frames apart are the same; the second is kept as NAME
    window_shot a && frames_on 10 && window_shot "$1" && same_as a "$1"
}
run_folder "$build"
TERVANA_SEED=4 game_start "$work/run" "$build/tervana"
wait_game_frames 1
# Each still picture is held for 120 frames (2 s at the shipped rate), so that watching it
# again, the polls below catch it even on a busy machine.
wait_for 60 "the start standing still" still start
frames_on 120
hold keydown w 60
wait_for 60 "the picture standing still after the walk" still moved
frames_on 120
same_as start moved && fail "the walk changed nothing on screen"
press key Escape
wait_score
press key Return
ends_within 60
cp "$work/run/last.replay" "$work/still.replay"
game_start "$work/run" "$build/tervana" --replay "$work/still.replay"
wait_game_frames 1
seen=""
watch_frame() {
    window_shot w || return 1
    case "$seen" in
    "") same_as w start && seen=start ;;
    start) same_as w moved && seen=moved ;;
    esac
    [ "$seen" = moved ]
}
wait_for 60 "watching to show the played pictures in order (seen: ${seen:-neither})" watch_frame
press key Escape
ends_within 60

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
