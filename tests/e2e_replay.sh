#!/usr/bin/env bash
# Replays of the real program under Xvfb:
#   1. a scripted game records last.replay; --check-replay of it exits 0 and prints its frames
#      and score;
#   2. watching it shows the loading screen, the game and a score screen identical to the one
#      the game showed; it writes no replay and no export file; Escape ends it with 0;
#   3. Escape ends watching in the middle of play;
#   4. frames of a game and the same frames watched again are the same, pixel for pixel: a
#      game played with the keys and the mouse, and one played with a pad and paused;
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

# A game played with a pad alone (made inside the game, worked present by present), paused
# with Start and resumed (with the trigger let go: a resume waits for that): the pause is no part of the run, so the frames before it come back at
# the same numbers, and each one after it, a pause's presents earlier, among the watched ones.
p() { echo $((16 + $1)); }  # frame f of play is present 16 + f
{
    echo "$(p 20) lefty -1"
    echo "$(p 30) rightx 1"
    echo "$(p 34) rightx 0"
    echo "$(p 40) righttrigger 1"
    echo "$(p 60) rightshoulder 1"
    echo "$(p 62) rightshoulder 0"
    echo "$(p 80) righttrigger 0"
    echo "$(p 90) start 1"
    echo "$(p 92) start 0"
    echo "$(p 110) start 1"
    echo "$(p 112) start 0"
    echo "$(p 130) lefty 0"
    echo "$(p 130) leftx 1"
    echo "$(p 170) back 1"
    echo "$(p 172) back 0"
    echo "$(p 190) a 1"
} >"$work/pad.txt"
before="$(p 50) $(p 85)" after="$(p 140) $(p 160)"
watched=""
for n in $before; do watched="$watched,$n"; done
for n in $after; do for k in $(seq 0 40); do watched="$watched,$((n - k))"; done; done
run_folder "$build"
TERVANA_SEED=4 TERVANA_VIRTUAL_PAD="$work/pad.txt" TERVANA_FRAME_SHOTS=$(echo $before $after | tr ' ' ,) \
    game_start "$work/run" "$build/tervana"
ends_within 120
[ "$code" = 0 ] || fail "the pad's game ended with $code: $(head -c 300 "$out")"
for n in $before $after; do mv "$framelog-$n.png" "$work/pad-played-$n.png" 2>/dev/null || fail "the pad's game kept no picture of frame $n"; done
cp "$work/run/last.replay" "$work/pad.replay"
TERVANA_FRAME_SHOTS=${watched#,} game_start "$work/run" "$build/tervana" --replay "$work/pad.replay"
wait_score
press key Escape
ends_within 60
for n in $before; do
    mv "$framelog-$n.png" "$work/pad-watched-$n.png" 2>/dev/null || { fail "watching kept no picture of frame $n"; continue; }
    same_as pad-played-$n pad-watched-$n || fail "frame $n of the pad's game, before the pause, watched differs"
done
for n in $after; do
    found=""
    for k in $(seq 0 40); do
        [ -f "$framelog-$((n - k)).png" ] && same_as pad-played-$n "$(basename "$framelog")-$((n - k))" && found=$k
        [ -n "$found" ] && break
    done
    [ -n "$found" ] || fail "frame $n of the pad's game, after the pause, is no frame of its replay"
    [ -z "$found" ] || echo "frame $n of the pad's game, after the pause, is frame $((n - found)) of its replay"
    offsets="${offsets:-} $found"
done
set -- $offsets
[ $# = 2 ] && [ "$1" = "$2" ] && [ "$1" -gt 0 ] || fail "the frames after the pause are not one pause's presents earlier:$offsets"
same_as pad-played-$(p 50) pad-played-$(p 160) && fail "the pad's game shows the same frames 50 and 160: the pad moved nothing"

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
