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
work=$(mktemp -d)
trap 'stop_all; rm -rf "$work"' EXIT
source "$(dirname "$0")/replays/lib.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
score_screen() { wait_for 30 eval '! hud'; }

start_x || exit 1
# A crowded island: enemies wound one another from the first frame, so the score grows at once.
run_folder "$work/run" "200 8 20 2 4 8 6"

# --- 1. a game, recorded -----------------------------------------------------------------------
TERVANA_SEED=11 start_game "$work/run"
[ -n "$wid" ] || fail "no window appeared"
wait_for 60 playing || fail "play never began"
xdotool keydown w sleep 1.5 mousemove_relative -- 30 0 mousedown 1 sleep 1.5 mouseup 1 keyup w
xdotool key Escape
score_screen || fail "no score screen after Escape"
import -window "$wid" "$work/played.png"
xdotool key Return
end_game
[ "$code" = 0 ] || fail "the game ended with $code"
checked=$("$build/tervana" --check-replay "$work/run/last.replay" 2>&1)
[ $? = 0 ] || fail "the check of the game's own replay failed: $checked"
echo "$checked"
echo "$checked" | grep -Eq '[0-9]+ frames, score [1-9][0-9]*:' || fail "the check gives no frames and score above 0: $checked"

# --- 2. watching it -----------------------------------------------------------------------------
cp "$work/run/last.replay" "$work/kept.replay"
before=$(md5sum <"$work/run/last.replay"; stat -c %Y "$work/run/mapall.map")
start_game "$work/run" --replay "$work/kept.replay"
[ -n "$wid" ] || fail "watching opened no window"
wait_for 60 hud || fail "watching never showed the game"
score_screen || fail "watching showed no score screen"
import -window "$wid" "$work/watched.png"
differ=$(compare -metric AE "$work/played.png" "$work/watched.png" null: 2>&1)
[ "$differ" = 0 ] || fail "the watched score screen differs from the played one in $differ pixels"
xdotool key Escape
end_game
[ "$code" = 0 ] || fail "Escape on the watched score screen ended with $code"
after=$(md5sum <"$work/run/last.replay"; stat -c %Y "$work/run/mapall.map")
[ "$before" = "$after" ] || fail "watching wrote a replay or an export file"

# --- 3. Escape while watching --------------------------------------------------------------------
start_game "$work/run" --replay "$work/kept.replay"
wait_for 60 hud || fail "watching never showed the game (second time)"
xdotool key Escape
end_game
[ "$code" = 0 ] || fail "Escape while watching ended with $code"

# --- 4. the same pictures -------------------------------------------------------------------------
# On the shipped island of seed 4 no enemy comes near the start, so the picture stands still
# while the player does: at the start, and again after a walk. Watching must show both
# pictures, pixel for pixel, in the same order.
still() {  # still NAME: two screenshots in a row are the same; the second is kept as NAME
    import -window "$wid" "$work/a.png" 2>/dev/null && sleep 0.3 && import -window "$wid" "$work/$1.png" 2>/dev/null &&
        [ "$(compare -metric AE "$work/a.png" "$work/$1.png" null: 2>&1)" = 0 ]
}
same_as() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = 0 ]; }
run_folder "$work/run" "450 15 45 7 12 26 20"
TERVANA_SEED=4 start_game "$work/run"
wait_for 60 playing || fail "play never began (shipped island)"
# Each still picture is held for 2 s, so that watching it again, the polls below catch it
# even on a busy machine.
wait_for 20 still start || fail "the start never stood still"
xdotool sleep 2 keydown w sleep 1 keyup w
wait_for 20 still moved || fail "the picture never stood still after the walk"
sleep 2
same_as start moved && fail "the walk changed nothing on screen"
xdotool key Escape
score_screen || fail "no score screen (shipped island)"
xdotool key Return
end_game
cp "$work/run/last.replay" "$work/still.replay"
start_game "$work/run" --replay "$work/still.replay"
seen=""
watch_frame() {
    import -window "$wid" "$work/w.png" 2>/dev/null || return 1
    case "$seen" in
    "") same_as w start && seen=start ;;
    start) same_as w moved && seen=moved ;;
    esac
    [ "$seen" = moved ]
}
wait_for 60 watch_frame || fail "watching did not show the played pictures (seen: ${seen:-neither})"
xdotool key Escape
end_game

# --- 5. bad input ----------------------------------------------------------------------------------
cp "$work/run/config.txt" "$work/config.replay"
(cd "$work/run" && "$build/tervana" --replay "$work/config.replay" >"$work/out.txt" 2>&1)
code=$?
[ "$code" = 2 ] || fail "a file that is no replay: exit $code"
grep -q 'config.replay.*not a Tervana replay' "$work/out.txt" || fail "no clear message: $(cat "$work/out.txt")"
"$build/tervana" --bogus >"$work/out.txt" 2>&1
code=$?
[ "$code" = 2 ] && grep -q usage "$work/out.txt" || fail "an unknown option: exit $code, $(cat "$work/out.txt")"

[ $failures = 0 ] && echo "all replay checks passed"
exit $((failures > 0))
