#!/usr/bin/env bash
# The full screen config.txt asks for, on the real program under Xvfb (a 1280 x 1024 screen
# for a 1024 x 768 picture), without a window manager and with one:
#   1. the window covers the screen and the picture is drawn for the window's real size,
#      letterboxed (bars of 32 pixels above and below);
#   2. F11 leaves it for a window of config.txt's size, centred and wholly on the screen (one
#      too large for the screen keeps its shape and fits);
#   3. a replay recorded in that full screen is watched in a window.
# Every wait is for what the game shows or logs, and bounded.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
wm=""
at_exit 'kill $wm'
export SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1
unset XDG_DATA_HOME
screenW=1280 screenH=1024

runfolder() {  # runfolder W H DEPTH: a fresh run folder with that config.txt
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$build"/run/*.png "$build"/run/*.ogg "$src"/data/map.txt "$work/run/"
    printf '%s\n%s\n%s\n60\n' "$1" "$2" "$3" >"$work/run/config.txt"
}
stop() {
    [ -n "$game" ] || return 0
    kill $game 2>/dev/null
    ends_within 20
    [ "$code" = 0 ] || fail "$1: SIGTERM ended the game with '$code'"
}
wx=0 wy=0 ww=0 wh=0
where() {  # the window's place on the screen: sets wx, wy, ww, wh
    eval "$(xdotool getwindowgeometry --shell "$(window)" 2>/dev/null |
        sed -E 's/^X=/wx=/; s/^Y=/wy=/; s/^WIDTH=/ww=/; s/^HEIGHT=/wh=/' | grep '^w[xywh]=')"
}
count() {  # count IMAGE GEOMETRY COLOUR: pixels of that colour in the area
    convert "$work/$1.png" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
        -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
# drawn_for_window W H: the screen shows a W x H picture scaled into the window as it really
# is, its shape kept: black bars outside it, and the health bar (pink, x 20 to 274 and y 1 to
# 18 of the picture) where the scale puts it.
drawn_for_window() {
    shot screen || return 1
    where
    awk -v ww=$ww -v wh=$wh -v pw=$1 -v ph=$2 'BEGIN {
        k = ww / pw < wh / ph ? ww / pw : wh / ph
        bx = int((ww - pw * k) / 2); by = int((wh - ph * k) / 2)
        printf "k=%s bx=%d by=%d\n", k, bx, by }' >"$work/fit.sh"
    source "$work/fit.sh"
    local bar_y=$(awk -v by=$by -v k=$k -v wy=$wy 'BEGIN { printf "%d", wy + by + 10 * k }')
    local bar_left=$(awk -v bx=$bx -v k=$k -v wx=$wx 'BEGIN { printf "%d", wx + bx + 30 * k }')
    local bar_right=$(awk -v bx=$bx -v k=$k -v wx=$wx 'BEGIN { printf "%d", wx + bx + 265 * k }')
    [ "$(pixel screen $bar_left $bar_y)" = "255,0,128" ] && [ "$(pixel screen $bar_right $bar_y)" = "255,0,128" ] || return 1
    # the bars: above and left of the picture, wholly black
    [ $by -lt 2 ] || [ "$(count screen "${ww}x$((by - 1))+$wx+$wy" black)" = $((ww * (by - 1))) ] || return 1
    [ $bx -lt 2 ] || [ "$(count screen "$((bx - 1))x${wh}+$wx+$wy" black)" = $(((bx - 1) * wh)) ] || return 1
}
covers_screen() { where; [ "$wx" = 0 ] && [ "$wy" = 0 ] && [ "$ww" = $screenW ] && [ "$wh" = $screenH ]; }
# a window of W x H or, where that does not fit, of its shape as large as fits; centred
# (within the frame's few pixels) and wholly on the screen
centred_window() {
    where
    local w=$1 h=$2
    if [ $w -gt $screenW ] || [ $h -gt $screenH ]; then
        [ $((ww * h - wh * w)) -le $((2 * h)) ] && [ $((wh * w - ww * h)) -le $((2 * w)) ] || return 1  # the shape, to a pixel
        w=$ww h=$wh
    fi
    [ "$ww" = $w ] && [ "$wh" = $h ] && [ $wx -ge 0 ] && [ $wy -ge 0 ] &&
        [ $((wx + ww)) -le $screenW ] && [ $((wy + wh)) -le $screenH ] &&
        [ $(( (screenW - ww) / 2 - wx )) -le 4 ] && [ $(( wx - (screenW - ww) / 2 )) -le 4 ] &&
        [ $(( (screenH - wh) / 2 - wy )) -le 30 ] && [ $(( wy - (screenH - wh) / 2 )) -le 30 ]
}
# full_then_window LABEL W H: config.txt's full screen, then F11
full_then_window() {
    local label=$1 w=$2 h=$3
    runfolder $w $h 32
    TERVANA_SEED=4 game_start "$work/run" "$build/tervana"
    wait_game_frames 20 || return
    poll 20 covers_screen || fail "$label: the full screen of $w x $h does not cover the screen (window ${ww}x$wh at $wx,$wy)"
    poll 20 drawn_for_window $w $h ||
        fail "$label: the picture of the full screen is not drawn for the window's ${ww}x$wh (bar at $(pixel screen 40 44))"
    cp "$work/screen.png" "$work/full-$label.png"
    press key F11
    poll 20 centred_window $w $h || fail "$label: F11 gave a window ${ww}x$wh at $wx,$wy, not one of $w x $h centred on the screen"
    poll 20 drawn_for_window $w $h || fail "$label: the picture of the window left is not drawn for the window's ${ww}x$wh"
    ! grep -q '^1 Vollbild' "$work/run/settings.txt" 2>/dev/null || fail "$label: settings.txt says full screen after F11"
}

# --- 1 and 2 without a window manager, also for a picture larger than the screen ----------------
x_server ${screenW}x${screenH}x24
full_then_window "no window manager" 1024 768
stop "no window manager"
[ -s "$work/run/last.replay" ] && cp "$work/run/last.replay" "$work/full.replay" || fail "the full screen left no replay"
full_then_window "a picture larger than the screen" 1600 1200
stop "a picture larger than the screen"

# --- 3. the replay of a full screen is watched in a window ----------------------------------------
if [ -f "$work/full.replay" ]; then
    runfolder 1024 768 0
    game_start "$work/run" "$build/tervana" --replay "$work/full.replay"
    wait_logged 30
    poll 20 centred_window 1024 768 || fail "the replay of a full screen was not watched in a 1024 x 768 window (${ww}x$wh at $wx,$wy)"
    [ "$(xdpyinfo | awk '/dimensions:/ {print $2}')" = ${screenW}x${screenH} ] || fail "watching the replay changed the display's mode"
    stop "watching the replay"
fi

# --- 1 and 2 with a window manager ---------------------------------------------------------------
evilwm -fn fixed >"$work/wm.txt" 2>&1 &
wm=$!
wait_for 20 "the window manager" eval 'xprop -root _NET_SUPPORTED 2>/dev/null | grep -q FULLSCREEN'
full_then_window "evilwm" 1024 768
stop "evilwm"

report "full screen"
