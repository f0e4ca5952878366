#!/usr/bin/env bash
# Plays the real program under Xvfb with real input and checks what a player sees:
#   1. the first game frame (display, player, ground), walking, firing, the score screen,
#      Enter ending with exit code 0, and the four export files;
#   2. the game drawn through OpenGL, and the window's close button ending it with exit code 0;
#   3. a missing image giving a clear message and a non-zero exit.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
x_server

changed() {  # share (per mille) of pixels that differ between two screenshots in the area below the display
    compare -metric AE -fuzz 2% -crop 1024x600+0+168 "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{printf "%d", $1 * 1000 / (1024 * 600)}'
}
shows_bar() {  # shows_bar NAME X Y: a screenshot in which the display's bar colour is at (X, Y)
    shot "$1" && [ "$(pixel "$1" "$2" "$3")" = "255,0,128" ]
}
finish() {  # waits for the game to end; sets code to its exit code
    ends_within 60
}

# --- 1. a whole game ------------------------------------------------------------------
run_folder "$build"
# An island where no enemy is in range of the start: the first frames show full life even
# when the screenshots come slowly (with some seeds an enemy hits the player within a second).
TERVANA_SEED=4 game_start "$work/run" "$build/tervana"
wait_game_frames 1
wait_for 60 "the life bar in a screenshot" shows_bar first 100 10
for p in "100 10" "20 10" "274 10" "100 30" "274 30"; do
    [ "$(pixel first $p)" = "255,0,128" ] || fail "display bar pixel ($p) is $(pixel first $p), not 255,0,128"
done
[ "$(pixel first 275 5)" != "255,0,128" ] || fail "the life bar runs past x 274"
labels=$(convert "$work/first.png" -crop 20x120+0+0 -fill black +opaque 'rgb(0,255,128)' -format '%[fx:mean*w*h]' info: | cut -d. -f1)
[ "${labels:-0}" -gt 20 ] || fail "the labels are not drawn in (0, 255, 128)"
centre=$(pixel first 512 384)
[ "$centre" != "0,0,0" ] || fail "nothing at the screen centre"
ground=$(convert "$work/first.png" -crop 1024x500+0+200 -format '%[fx:mean]' info:)
awk "BEGIN{exit !($ground > 0.05)}" || fail "no ground around the player (mean $ground)"

# What changes on screen while nobody touches anything (enemies, the compass), over as many
# frames as the walk below takes.
shot idle1; wait_game_frames $(($(game_frames) + 60)); shot idle2
idle=$(changed idle1 idle2)
# The player may start facing a wall; a quarter turn with the mouse finds an open way.
scrolled=no
for attempt in 1 2 3 4; do
    shot before
    hold keydown w 60
    wait_game_frames $(($(game_frames) + 2)); shot walked
    walked=$(changed before walked)
    echo "picture change: idle ${idle}/1000, after holding W for 60 frames ${walked}/1000"
    if [ "$walked" -gt 150 ] && [ "$walked" -gt $((idle * 3)) ]; then scrolled=yes; break; fi
    press mousemove_relative -- 90 0
    wait_game_frames $(($(game_frames) + 2))
done
[ $scrolled = yes ] || fail "holding W did not scroll the ground"

press mousemove --window "$(window)" 512 384
hold mousedown 1 36
wait_game_frames $(($(game_frames) + 2)); shot fired
w1=$(pixel fired 100 30)
[ "$w1" != "255,0,128" ] && [ "${w1%%,*}" -lt 255 ] || fail "firing did not use ammunition (W1 bar $w1)"

press key Escape
wait_score
shot score
[ "$(pixel score 100 10)" = "0,0,0" ] || fail "the score screen still shows the display"
white=$(convert "$work/score.png" -crop 512x384+512+384 -threshold 90% -format '%[fx:mean*w*h]' info: | cut -d. -f1)
[ "${white:-0}" -gt 100 ] || fail "no score text right of and below the centre"
press key Return
finish
[ "$code" = 0 ] || fail "Enter on the score screen ended with '$code', not 0"
for f in mapall.map mapcol.map maptyp.map maphight.map; do
    [ "$(wc -l <"$work/run/$f")" = 2048 ] || fail "$f does not have 2048 lines"
done

# --- 2. the close button -----------------------------------------------------------------
# Drawn through OpenGL, as on a machine with a graphics card: a machine without one draws
# the game above through SDL's software renderer.
run_folder "$build"
SDL_RENDER_DRIVER=opengl game_start "$work/run" "$build/tervana"
wait_game_frames 1
wait_for 60 "the life bar drawn through OpenGL" shows_bar opengl 100 10
close_window
finish
[ "$code" = 0 ] || fail "the close button ended with '$code', not 0"
[ "$(score_frames)" = 0 ] || fail "the close button showed the score screen"

# --- 3. a missing image --------------------------------------------------------------------
run_folder "$build"
rm "$work/run/laser.png"
game_start "$work/run" "$build/tervana"
finish
[ "$code" != 0 ] && [ "$code" != hung ] || fail "a missing image ended with '$code'"
grep -q '"laser.png"' "$out" || fail "the message does not name laser.png: $(cat "$out")"

report end-to-end
