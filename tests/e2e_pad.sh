#!/usr/bin/env bash
# The real program under Xvfb played with a pad alone: a pad SDL makes inside the game
# (TERVANA_VIRTUAL_PAD), worked present by present by a script. The right stick aims up, right,
# down and left and the left stick walks each way (one of them leads away from any wall and
# scrolls the ground); unplugging the pad pauses, plugged in again Start goes on; the right
# trigger fires; Back ends the game and A closes the score screen. Checked on pictures of
# chosen frames (TERVANA_FRAME_SHOTS) and a screenshot; every wait is bounded. Pictures are
# kept in the folder TERVANA_SHOTS names, when set.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
x_server 1024x768x24

# Presents count from the first of the 16 loading screens: frame f of play is present 16 + f.
p() { echo $((16 + $1)); }
{
    echo "# present, control, value"
    for i in 0 1 2 3; do
        base=$((70 + 70 * i))
        aim=("righty -1" "rightx 1" "righty 1" "rightx -1")
        echo "$(p $base) ${aim[$i]}"
        echo "$(p $((base + 2))) rightx 0"
        echo "$(p $((base + 2))) righty 0"
        echo "$(p $((base + 5))) lefty -1"
        echo "$(p $((base + 65))) lefty 0"
    done
    echo "$(p 355) unplug"
    echo "$(p 370) plug"
    echo "$(p 375) start 1"
    echo "$(p 377) start 0"
    echo "$(p 380) righttrigger 1"
    echo "$(p 416) righttrigger 0"
    echo "$(p 430) back 1"
    echo "$(p 432) back 0"
    echo "$(p 460) a 1"
} >"$work/pad.txt"
# Before and after each walk, idle frames, the pause, and before and after firing.
frames="5 65 74 137 144 207 214 277 284 347 365 379 420"
list=""
for f in $frames; do list="$list,$(p $f)"; done

run_folder "$build"
TERVANA_SEED=4 TERVANA_VIRTUAL_PAD="$work/pad.txt" TERVANA_FRAME_SHOTS=${list#,} game_start "$work/run" "$build/tervana"
wait_logged "$(p 150)" && shot live
[ "$(pixel live 100 10)" = "255,0,128" ] || fail "the game does not show during the walks (display bar $(pixel live 100 10))"
ends_within 120
[ "$code" = 0 ] || fail "Back, then A on the score screen, did not end the game with 0 ('$code'): $(head -c 400 "$out")"
for f in $frames; do
    [ -f "$framelog-$(p $f).png" ] || fail "no picture of frame $f: $(head -c 300 "$out")"
    [ -z "${TERVANA_SHOTS:-}" ] || cp "$framelog-$(p $f).png" "$TERVANA_SHOTS/pad-frame-$f.png"
done
[ -z "${TERVANA_SHOTS:-}" ] || cp "$work/live.png" "$TERVANA_SHOTS/pad-live.png"
[ "$failures" = 0 ] || report "pad"

pic() { echo "$framelog-$(p $1).png"; }
changed() {  # per mille of the pixels below the display that differ between frames $1 and $2
    compare -metric AE -fuzz 2% -crop 1024x600+0+168 "$(pic $1)" "$(pic $2)" null: 2>&1 | awk '{printf "%d", $1 * 1000 / (1024 * 600)}'
}

idle=$(changed 5 65)
scrolled=""
for walk in "74 137" "144 207" "214 277" "284 347"; do
    set -- $walk
    moved=$(changed $1 $2)
    echo "picture change: idle ${idle}/1000, walking with the left stick from frame $1 to $2: ${moved}/1000"
    if [ "$moved" -gt 150 ] && [ "$moved" -gt $((idle * 3)) ]; then scrolled=yes; fi
done
[ -n "$scrolled" ] || fail "no walk with the left stick scrolled the ground"

# The pause menu at 1024 x 768: its first row, Weiter, selected in yellow at (248, 192).
yellow=$(convert "$(pic 365)" -crop 144x60+248+192 +repage -fill black +opaque 'rgb(255,210,0)' -fill white \
    -opaque 'rgb(255,210,0)' -format '%[fx:mean*w*h]' info: | cut -d. -f1)
[ "${yellow:-0}" -gt 180 ] || fail "unplugging the pad did not pause the game (no menu in frame 365)"
grep -q 'the gamepad "Tervana virtual pad" that drove the player was unplugged' "$out" || fail "the unplug was not told: $(cat "$out")"

# The ammunition bar of weapon 1 (row 30, from x 20) is as long as the shots left.
bar() { convert "$(pic $1)" -crop 1004x1+20+30 -depth 8 txt:- | awk -F'[()]' 'NR == 2 {c = $2} NR > 1 && $2 == c {n++} END {print n + 0}'; }
before=$(bar 379) after=$(bar 420)
echo "weapon 1's bar: $before pixels before the right trigger, $after after"
[ "$after" -lt "$before" ] || fail "the right trigger did not fire (weapon 1's bar $before pixels, then $after)"
! grep -q 'TERVANA_VIRTUAL_PAD' "$out" || fail "the pad script was not taken: $(cat "$out")"

report "pad"
