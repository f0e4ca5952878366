# Shared by the scripts that drive the real game for replays: an X server of their own, a
# fresh run folder, the game's window, and waits that poll for what the game shows or writes
# and give up after a bound. Source it with $build (the build folder) and $work (a scratch
# folder) set; call stop_all from the script's EXIT trap.
xvfb="" game=""

# An X server that picks a free display itself, so runs beside ours never share it.
start_x() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    wait_for 10 test -s "$work/display" || { echo "no X server"; return 1; }
    export DISPLAY=:$(head -1 "$work/display") SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1
    wait_for 10 xdpyinfo >/dev/null 2>&1
}

# wait_for SECONDS COMMAND...: true as soon as the command succeeds, false when time runs out.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.1
    done
}

# run_folder DIR MAP: the generated pictures and sounds, the shipped config.txt and the
# seven lines of map.txt given.
run_folder() {
    rm -rf "$1" && mkdir -p "$1"
    cp "$build"/run/*.png "$build"/run/*.ogg "$1/"
    cp "$(dirname "${BASH_SOURCE[0]}")/../../data/config.txt" "$1/"
    printf '%s\n' $2 >"$1/map.txt"
}

# start_game DIR [ARGS...]: the game in DIR; sets $game and $wid (its window, focused).
start_game() {
    local dir=$1
    shift
    (cd "$dir" && exec "$build/tervana" "$@" >"$work/out.txt" 2>&1) &
    game=$!
    wid=$(timeout 30 xdotool search --sync --name '^Tervana$' | head -1)
    [ -n "$wid" ] && xdotool windowfocus --sync "$wid" 2>/dev/null
}

# end_game: waits up to 60 s for the game to end; $code is its exit code, or "timeout".
end_game() {
    if wait_for 60 eval '! kill -0 $game 2>/dev/null'; then wait $game; code=$?; else kill $game; code=timeout; fi
    game=""
}

# The display's labels W2: to W5: stand top left in every frame of play; the loading screen
# and the score screen are black there.
hud() {
    import -window root "$work/shot.png" 2>/dev/null || return 1
    [ "$(convert "$work/shot.png" -crop 20x75+0+45 -format '%[fx:maxima.r+maxima.g+maxima.b>0]' info:)" = 1 ]
}
# Play began in the run folder: the first frame has started the replay and shows the display.
playing() { test -s "$work/run/last.replay" && hud; }

stop_all() { kill $game $xvfb 2>/dev/null; }
