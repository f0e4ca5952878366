#!/usr/bin/env bash
# Controls of the player's own, on the real program under Xvfb:
#   1. keys bound in settings.txt and the pointer aiming: K chooses weapon 2 (the detailed
#      display marks it), I walks, F fires; the figure faces the pointer and a crosshair shows
#      where it is; the game's replay checks, and its frames watched again are the same, pixel
#      for pixel, crosshair and all;
#   2. a pad whose Y chooses weapon 3 and whose A fires (a pad SDL makes inside the game,
#      TERVANA_VIRTUAL_PAD): its replay checks, its frames watched again the same;
#   3. the controls page of the pause menu binds a key by a press, and settings.txt keeps it;
#      F1 in play shows the help; Escape in play still ends the game, whatever is bound.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
x_server 1024x768x24

frames_on() { wait_game_frames $(($(game_frames) + $1)); }
same_as() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = 0 ]; }
# has_colour IMAGE X Y W H R,G,B: some pixel of the rectangle has exactly that colour.
has_colour() {
    local pixels
    pixels=$(convert "$work/$1.png" -crop "${4}x${5}+${2}+${3}" -alpha off -depth 8 txt:-) && [[ $pixels == *"($6)"* ]]
}
# wait_colour WHAT X Y W H R,G,B: until a screenshot shows that colour in the rectangle.
_shows() { shot now && has_colour now "$@"; }
wait_colour() {
    local what=$1
    shift
    wait_for 30 "$what" _shows "$@"
}
# The detailed display's mark of the selected weapon: yellow beside the bar of weapon n (1-5).
marked() { has_colour "$1" 330 $((20 * $2 + 2)) 8 16 "255,210,0"; }
# settings.txt: the detailed display, the aim (0 or 1), then binding lines.
settings() {
    printf 'Tervana-Einstellungen\n100\n100\n0\n0\n1\n%s\n' "$1" >"$work/run/settings.txt"
    shift
    printf '%s\n' "$@" >>"$work/run/settings.txt"
}
# played_and_watched SHOTS NAME: the frames SHOTS of the game just ended, and the same frames
# of its replay watched, the same pixel for pixel; its replay checks.
played_and_watched() {
    local n
    for n in ${1//,/ }; do mv "$framelog-$n.png" "$work/$2-played-$n.png" 2>/dev/null || fail "$2: no picture of frame $n"; done
    cp "$work/run/last.replay" "$work/$2.replay"
    checked=$("$build/tervana" --check-replay "$work/$2.replay" 2>&1) || fail "$2: the check of its replay failed: $checked"
    echo "$checked" | tail -1
    TERVANA_FRAME_SHOTS=$1 game_start "$work/run" "$build/tervana" --replay "$work/$2.replay"
    wait_score
    press key Escape
    ends_within 60
    for n in ${1//,/ }; do
        mv "$framelog-$n.png" "$work/$2-watched-$n.png" 2>/dev/null || { fail "$2: watching kept no picture of frame $n"; continue; }
        same_as "$2-played-$n" "$2-watched-$n" || fail "$2: frame $n watched differs from frame $n played"
    done
}

# --- 1. keys of one's own and the pointer aiming ------------------------------------------------
# Frames count from the first loading screen: frame f of play is present 16 + f.
run_folder "$build"
settings 1 "key forward I" "key fire F" "key weapon2 K"
shots=40,100,200
TERVANA_SEED=4 TERVANA_FRAME_SHOTS=$shots game_start "$work/run" "$build/tervana"
wait_game_frames 1
press key k; frames_on 10
shot chosen
marked chosen 2 || fail "K, bound to weapon 2, did not choose it"
press mousemove_relative -- 150 0; frames_on 20
shot aimed
# The crosshair's right arm runs from 6 to 13 pixels right of the pointer (662, 384).
has_colour aimed 668 383 8 2 "255,255,255" || fail "no crosshair right of the figure where the pointer is"
press keydown i keydown f; frames_on 60
xdotool keyup i keyup f
press mousemove_relative -- -150 150; frames_on 60
press key Escape
wait_score
press key Return
ends_within 60
[ "$code" = 0 ] || fail "the game with keys of its own ended with $code"
played_and_watched $shots keys
same_as keys-played-40 keys-played-100 && fail "frames 40 and 100 are the same: I and F did nothing"

# --- 2. a pad's buttons of one's own -------------------------------------------------------------
p() { echo $((16 + $1)); }
{
    echo "$(p 20) y 1"
    echo "$(p 22) y 0"
    echo "$(p 40) a 1"
    echo "$(p 100) a 0"
    echo "$(p 110) lefty -1"
    echo "$(p 150) lefty 0"
    echo "$(p 170) back 1"
    echo "$(p 172) back 0"
    echo "$(p 200) start 1"
} >"$work/pad.txt"
run_folder "$build"
settings 0 "pad weapon3 PadY" "pad fire PadA"
shots=$(p 30),$(p 90),$(p 140)
TERVANA_SEED=4 TERVANA_VIRTUAL_PAD="$work/pad.txt" TERVANA_FRAME_SHOTS=$shots game_start "$work/run" "$build/tervana"
ends_within 120
[ "$code" = 0 ] || fail "the pad's game ended with $code: $(head -c 300 "$out")"
played_and_watched $shots pad
marked pad-played-$(p 30) 3 || fail "the pad's Y, bound to weapon 3, did not choose it"

# --- 3. the controls page, F1, and the way out ---------------------------------------------------
# At 1024 x 768 the menu's rows are 48 high from y 192 at x 248; the pages' lines 18 high from
# y 159 at x 200, the places for keys from x 360. What is chosen shows yellow; each step waits
# for it, as a press that came with the one before would go to the screen before.
yellow="255,210,0"
run_folder "$build"
TERVANA_SEED=4 game_start "$work/run" "$build/tervana"
wait_game_frames 1
press key p
wait_colour "the pause menu" 248 196 100 32 $yellow
press key Down key Down key Down key Down key Down key Down key Down
wait_colour "Steuerung chosen" 248 532 100 32 $yellow
press key Return
wait_colour "the controls page, Vorwärts chosen" 360 220 8 16 $yellow
press key Down key Down key Down key Down
wait_colour "Feuern chosen" 360 292 8 16 $yellow
press key Return
wait_colour "the page waiting for a key" 200 540 300 16 $yellow
press key g
wait_for 30 "the binding in settings.txt" grep -q "^key fire G" "$work/run/settings.txt"
grep "^key fire" "$work/run/settings.txt"
press key Escape
wait_colour "the menu again" 248 532 100 32 $yellow
press key p
frames_on 10
press key F1
wait_colour "the help" 200 220 22 16 "255,255,255"
press key Escape
wait_colour "the menu after the help" 248 196 100 32 $yellow
press key Escape
wait_score
press key Return
ends_within 60
[ "$code" = 0 ] || fail "the game ended with $code"
"$build/tervana" --check-replay "$work/run/last.replay" >/dev/null 2>&1 || fail "the replay of a game with a binding changed in play does not check"

report controls
