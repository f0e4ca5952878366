#!/usr/bin/env bash
# Plays the real program under Xvfb with real input and checks what a player sees:
#   1. the first game frame (display, player, ground), walking, firing, the score screen,
#      Enter ending with exit code 0, and the four export files;
#   2. the window's close button ending the program with exit code 0;
#   3. a missing image giving a clear message and a non-zero exit.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $xvfb $game 2>/dev/null; rm -rf "$work"' EXIT
game=""
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The server picks a free display itself: test runs of other worktrees on this machine start
# theirs at the same moment, and a number chosen by looking first can go to two runs, which
# then play and photograph each other's games.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -1 "$work/display")
export DISPLAY=$display SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

runfolder() {  # a fresh run folder: generated assets and the shipped settings
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$build"/run/*.png "$build"/run/*.ogg "$work/run/"
    cp "$src"/data/config.txt "$src"/data/map.txt "$src"/data/readme.txt "$work/run/"
}
shot() { import -window root "$work/$1.png"; }
pixel() {  # pixel IMAGE X Y -> "r,g,b"
    convert "$work/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
changed() {  # share (per mille) of pixels that differ between two screenshots in the area below the display
    compare -metric AE -fuzz 2% -crop 1024x600+0+168 "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{printf "%d", $1 * 1000 / (1024 * 600)}'
}
start() {
    (cd "$work/run" && exec "$build/tervana" >"$work/out.txt" 2>&1) &
    game=$!
    [ "${1:-}" = nowindow ] || wid=$(timeout 20 xdotool search --sync --name '^Tervana$' | head -1)
}
finish() {  # waits up to 60 s for the game to end (seconds on a busy machine); sets code to its exit code
    for i in $(seq 600); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
    if kill -0 $game 2>/dev/null; then kill $game; code=timeout; else wait $game; code=$?; fi
}

# --- 1. a whole game ------------------------------------------------------------------
runfolder
# An island where no enemy is in range of the start: the first frames show full life even
# when the screenshots come slowly (with some seeds an enemy hits the player within a second).
TERVANA_SEED=4 start
[ -n "$wid" ] || fail "no window appeared"
xdotool windowfocus --sync "$wid" 2>/dev/null
for i in $(seq 100); do  # until the first game frame shows the life bar
    shot first
    [ "$(pixel first 100 10)" = "255,0,128" ] && break
    sleep 0.2
done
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

sleep 0.5; shot idle1; sleep 0.5; shot idle2
idle=$(changed idle1 idle2)
# The player may start facing a wall; a quarter turn with the mouse finds an open way.
scrolled=no
for attempt in 1 2 3 4; do
    shot before
    xdotool keydown w; sleep 1.0; xdotool keyup w
    sleep 0.2; shot walked
    walked=$(changed before walked)
    echo "picture change: idle ${idle}/1000, after holding W ${walked}/1000"
    if [ "$walked" -gt 150 ] && [ "$walked" -gt $((idle * 3)) ]; then scrolled=yes; break; fi
    xdotool mousemove_relative -- 90 0; sleep 0.3
done
[ $scrolled = yes ] || fail "holding W did not scroll the ground"

xdotool mousemove --window "$wid" 512 384 mousedown 1; sleep 0.6; xdotool mouseup 1
sleep 0.2; shot fired
w1=$(pixel fired 100 30)
[ "$w1" != "255,0,128" ] && [ "${w1%%,*}" -lt 255 ] || fail "firing did not use ammunition (W1 bar $w1)"

xdotool key Escape; sleep 0.5; shot score
[ "$(pixel score 100 10)" = "0,0,0" ] || fail "the score screen still shows the display"
white=$(convert "$work/score.png" -crop 512x384+512+384 -threshold 90% -format '%[fx:mean*w*h]' info: | cut -d. -f1)
[ "${white:-0}" -gt 100 ] || fail "no score text right of and below the centre"
xdotool key Return
finish
[ "$code" = 0 ] || fail "Enter on the score screen ended with '$code', not 0"
for f in mapall.map mapcol.map maptyp.map maphight.map; do
    [ "$(wc -l <"$work/run/$f")" = 2048 ] || fail "$f does not have 2048 lines"
done

# --- 2. the close button -----------------------------------------------------------------
# The request goes to the window that shows the first game frame (its full W1 bar: unlike
# the life bar, no enemy can shorten it): the window found first can be one that SDL
# replaces a moment later, when it sets up OpenGL, and a request sent there is lost. On a
# busy machine the game also takes seconds to start and to end, so both are waited for,
# not guessed.
runfolder
start
for i in $(seq 100); do
    shot closing
    [ "$(pixel closing 100 30)" = "255,0,128" ] && break
    kill -0 $game 2>/dev/null || break
    sleep 0.2
done
wid=$(xdotool search --name '^Tervana$' | tail -1)
/usr/bin/python3 "$src/tests/xclose.py" "$wid" || fail "could not send the close request"
finish
[ "$code" = 0 ] || fail "the close button ended with '$code', not 0"

# --- 3. a missing image --------------------------------------------------------------------
runfolder
rm "$work/run/laser.png"
start nowindow
finish
[ "$code" != 0 ] && [ "$code" != timeout ] || fail "a missing image ended with '$code'"
grep -q '"laser.png"' "$work/out.txt" || fail "the message does not name laser.png: $(cat "$work/out.txt")"

if [ $failures -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all end-to-end checks passed"
