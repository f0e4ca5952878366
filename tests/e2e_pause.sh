#!/usr/bin/env bash
# The pause and the window on the real program under Xvfb (a 1920 x 1080 screen, and one of
# 1024 x 768 for the speed of play; a window manager for the full screen):
#   1. P shows the pause menu over the still game, P again resumes, Escape in the menu shows
#      the score; the menu at 640 x 480 and at 1920 x 1080;
#   2. the window resized to 1600 x 1000 shows the whole picture scaled and letterboxed;
#   3. Alt+Enter fills the screen and back, and settings.txt remembers it;
#   4. the full screen at a frame rate of 30 runs 30 frames a second.
# Every wait is for what the game shows or logs, and bounded. Screenshots are kept in the
# folder TERVANA_SHOTS names, when set.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
wm=""
at_exit 'kill $wm'
# server WxH: a fresh X server of that size, without the window manager of the one before.
server() {
    [ -z "$wm" ] || { kill $wm 2>/dev/null; wait $wm 2>/dev/null; wm=""; }
    x_server "$1x24"
}
# A small window manager, for the full screen is the window manager's to grant. Only where it
# is needed: with one, SDL's X11 code now and then dies of a BadMatch of XSetInputFocus when
# it opens a full screen in a display mode of its own (seen with the build before these
# changes, too).
windowmanager() {
    command -v evilwm >/dev/null || { fail "evilwm is not installed (tools/packages.txt)"; return; }
    # It may give up at its start on a busy server (once seen in a test run on a loaded
    # machine); it is started again then, a few times, before the test fails.
    local try
    for try in 1 2 3; do
        evilwm -fn fixed >"$work/wm.txt" 2>&1 &
        wm=$!
        poll 20 eval 'wm_ready || ! kill -0 $wm 2>/dev/null'
        wm_ready && return 0
        kill $wm 2>/dev/null
        wait $wm 2>/dev/null
        wm=""
    done
    fail "the window manager never came in 3 starts: $(cat "$work/wm.txt")"
}
wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q FULLSCREEN; }
export SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1
server 1920x1080

runfolder() {  # runfolder W H DEPTH RATE: a fresh run folder with that config.txt
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$build"/run/*.png "$build"/run/*.ogg "$src"/data/map.txt "$work/run/"
    printf '%s\n%s\n%s\n%s\n' "$1" "$2" "$3" "$4" >"$work/run/config.txt"
}
start() {  # starts the game and waits until 20 frames of play are logged
    TERVANA_SEED=4 game_start "$work/run" "$build/tervana"
    wait_game_frames 20
    press >/dev/null
}
stop() {
    [ -n "$game" ] || return 0
    kill $game 2>/dev/null
    ends_within 20
}
shot() { import -window root "$work/$1.png"; [ -z "${TERVANA_SHOTS:-}" ] || cp "$work/$1.png" "$TERVANA_SHOTS/"; }
pixel() {  # pixel IMAGE X Y -> "r,g,b"
    convert "$work/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
count() {  # count IMAGE GEOMETRY COLOUR: pixels of that colour in the area
    convert "$work/$1.png" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
        -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
# until_shows NAME SECONDS TEST...: screenshots until the test holds; false when it never does
until_shows() {
    local name=$1 seconds=$2
    shift 2
    poll "$seconds" _shows "$name" "$@"
}
_shows() { shot "$1" && "${@:2}"; }
# The window's place on the screen: sets wx, wy, ww, wh.
wx=0 wy=0 ww=0 wh=0
where() {
    local g
    g=$(xdotool getwindowgeometry --shell "$(window)" 2>/dev/null)
    eval "$(echo "$g" | sed -E 's/^X=/wx=/; s/^Y=/wy=/; s/^WIDTH=/ww=/; s/^HEIGHT=/wh=/' | grep '^w[xywh]=')"
}
# The menu's selected row is yellow: its label "Weiter" lies at the left of the first row.
menu_at() {  # menu_at W H: the menu shows in a picture of W x H at the window's place
    # The scale grows with the screen as far as the ten rows (288 high, and the panel's 16) fit.
    local k=$(( ($1 / 320) < ($2 / 240) ? ($1 / 320) : ($2 / 240) ))
    [ $k -le $(($2 / 304)) ] || k=$(($2 / 304))
    [ $k -ge 1 ] || k=1
    local left=$(( ($1 - 264 * k) / 2 )) top=$(( ($2 - 288 * k) / 2 + 48 * k ))
    where
    [ "$(count "$shotname" "$((48 * k))x$((20 * k))+$((wx + left))+$((wy + top))" 'rgb(255,210,0)')" -gt $((20 * k * k)) ]
}
no_menu() { ! menu_at "$@"; }

# --- 1. the pause --------------------------------------------------------------------------------
for size in "1024 768" "640 480" "1920 1080"; do
    set -- $size
    runfolder $1 $2 0 60
    start
    shotname=paused-$1x$2
    press key p
    until_shows $shotname 30 menu_at $1 $2 || fail "$1 x $2: P showed no menu"
    [ "$(pixel $shotname $((wx + $1 / 2)) $((wy + 5)))" != "0,0,0" ] || fail "$1 x $2: no game under the menu"
    if [ $1 = 1024 ]; then
        wait_logged $(($(logged) + 30)) || fail "the paused window stopped presenting"
        shot still
        [ "$(compare -metric AE "$work/$shotname.png" "$work/still.png" null: 2>&1)" = 0 ] || fail "the game moved while paused"
        shotname=resumed
        press key p
        until_shows resumed 30 no_menu $1 $2 || fail "P did not resume"
        press key p
        shotname=again
        until_shows again 30 menu_at $1 $2 || fail "P did not pause again"
        press key Escape
        score() { [ "$(count score 200x200+$((wx + 512))+$((wy + 384)) white)" -gt 100 ]; }
        until_shows score 30 score || fail "Escape in the menu showed no score"
        press key Return
        ends_within 20
        [ "$code" = 0 ] || fail "Enter did not close the score screen ($code)"
    fi
    stop
done

# --- 2. a resized window ----------------------------------------------------------------------
# A 1024 x 768 picture in 1600 x 1000: scaled by 1000 / 768 to 1333 x 1000, bars of 133 pixels
# left and right. The display's first bar (pink, from x 20 to 274 and y 1 to 18) lands at
# x 159 to 490, y 1 to 23.
runfolder 1024 768 0 60
start
xdotool windowmove --sync "$(window)" 0 0 windowsize --sync "$(window)" 1600 1000
letterboxed() {
    where
    [ "$ww" = 1600 ] && [ "$(pixel resized $((wx + 300)) $((wy + 12)))" = "255,0,128" ] &&
        [ "$(pixel resized $((wx + 480)) $((wy + 12)))" = "255,0,128" ] &&
        [ "$(count resized 120x1000+$((wx + 5))+$wy black)" = 120000 ] &&
        [ "$(count resized 120x1000+$((wx + 1475))+$wy black)" = 120000 ]
}
until_shows resized 30 letterboxed || fail "the 1600 x 1000 window does not show the picture letterboxed ($(pixel resized $((wx + 300)) $((wy + 12))))"
ground=$(convert "$work/resized.png" -crop 1300x700+$((wx + 150))+$((wy + 200)) -format '%[fx:mean]' info:)
awk "BEGIN{exit !($ground > 0.05)}" || fail "no ground in the scaled picture (mean $ground)"

stop

# --- 3. Alt+Enter --------------------------------------------------------------------------------
windowmanager
runfolder 1024 768 0 60
start
press key alt+Return
# Scaled by 1080 / 768 to 1440 x 1080, bars of 240: the first display bar at x 268 to 625.
full() {
    where
    [ "$ww" = 1920 ] && [ "$wh" = 1080 ] && [ "$(pixel full 300 14)" = "255,0,128" ] && [ "$(pixel full 610 14)" = "255,0,128" ] &&
        [ "$(count full 230x1080+5+0 black)" = 248400 ]
}
until_shows full 30 full || fail "Alt+Enter did not fill the screen (window ${ww}x${wh})"
grep -q '^1 Vollbild' "$work/run/settings.txt" 2>/dev/null || fail "settings.txt does not remember the full screen"
press key alt+Return
windowed() { where; [ "$ww" != 1920 ]; }
until_shows windowed 30 windowed || fail "Alt+Enter again did not leave the full screen"
grep -q '^0 Vollbild' "$work/run/settings.txt" 2>/dev/null || fail "settings.txt still says full screen"
stop

# --- 4. the speed of play in the full screen ------------------------------------------------------
# On a screen of the picture's own size, so that it is not scaled and a frame takes a few
# milliseconds even on a slow machine.
server 1024x768
# Frames a second over the last 120 frames logged, three ways: from the median time between
# two frames whose own work took less than 70 % of a frame (the frames that had time left to
# wait for their turn); from the median time between any two frames; and the mean. A busy
# machine can only make frames late: a frame that another process held up does not wait, and
# the schedule goes on from it. So the game must never run faster than its rate (the fault
# of pacing by the display's refresh shows there: 60 a second at a rate of 30), and on a
# quiet machine it runs at its rate; beside other work it may fall behind a little. The mean
# holds the rate to a frame in fifty; a single median may not: on a busy machine a frame
# logged late by another process's turn is followed by one logged early, so that the times
# between frames spread around the frame's length and their median moves by a few per cent
# (61.1 a second at a rate of 60, seen beside six busy processes) while the schedule holds.
rates() {  # rates HZ
    tail -120 "$framelog" | awk -v most=$((700000 / $1)) 'NR > 1 && $4 < most {print $1 - t} {t = $1}' | sort -n |
        awk '{d[NR] = $1} END {printf "%.1f", NR ? 1e6 / d[int((NR + 1) / 2)] : 0}'
    tail -120 "$framelog" | awk 'NR > 1 {print $1 - t} {t = $1}' | sort -n |
        awk '{d[NR] = $1} END {printf " %.1f", NR ? 1e6 / d[int((NR + 1) / 2)] : 0}'
    tail -120 "$framelog" | awk 'NR == 1 {t0 = $1} {t = $1} END {printf " %.1f", (NR - 1) / ((t - t0) / 1e6)}'
}
for hz in 30 60; do
    runfolder 1024 768 32 $hz
    start
    wait_logged $(($(logged) + 150))
    read -r onTime median mean <<<"$(rates $hz)"
    echo "full screen at frame rate $hz: $onTime frames a second by the median frame on time, $median by the median frame, $mean by the mean"
    awk "BEGIN{exit !($mean <= $hz * 1.02 && $median <= $hz * 1.25)}" ||
        fail "full screen at $hz ran faster: $mean frames a second by the mean, $median by the median frame"
    awk "BEGIN{exit !($onTime >= $hz * 0.75)}" || fail "full screen at $hz ran $onTime frames a second by the median frame on time: $(head -c 300 "$work/out.txt")"
    stop
done

report "pause and window"
