#!/usr/bin/env bash
# The real program where launchers, players and other users make things hard, under Xvfb:
#   1. started with stdout and stderr closed, with an error (a missing sound) and with a
#      warning (an export that cannot be written): the error ends it with 1, the warning
#      lets it play and SIGTERM ends it with 0, at once;
#   2. named pipes where it expects config.txt, map.txt, an export and its frame log: a
#      message, or play, and SIGTERM ending it at once;
#   3. installed, ten copies started at once on a fresh player folder all play;
#   4. installed and started in a folder with an unrelated config.txt: it plays in the
#      player's folder and says why;
#   5. under a file size limit (ulimit -f) that the exports exceed: each export is said once,
#      no part of one is left, and play goes on;
#   6. a settings.txt the player (here the user nobody) may not read: said once, and a full
#      screen switched in play leaves the file as it was.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
games=()
at_exit 'kill -9 ${games[*]:-}'
x_server
export SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1 TERVANA_SEED=20261217
unset XDG_DATA_HOME TERVANA_FRAME_LOG

runfolder() {  # runfolder DIR: a complete run folder with a small window
    rm -rf "$1" && mkdir -p "$1"
    cp "$build"/run/*.png "$build"/run/*.ogg "$src"/data/map.txt "$1/"
    printf '320\n240\n0\n60\n' >"$1/config.txt"
}
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# pid_ends_within PID SECONDS: sets code to the exit code, or "hung" (and kills it) after SECONDS.
pid_ends_within() {
    if poll "$2" gone "$1"; then wait "$1"; code=$?; else kill -9 "$1"; wait "$1" 2>/dev/null; code=hung; fi
}
lines() { [ "$(wc -l 2>/dev/null <"$1" || echo 0)" -ge "$2" ]; }
# playing LOG: the frame log has passed the loading screens (one frame each) into play
playing() { lines "$1" 60; }
says() { grep -qF -- "$2" "$1" 2>/dev/null; }
# plays_then_ends WHAT PID LOG [OUTPUT]: the game reaches play, and SIGTERM then ends it with 0
plays_then_ends() {
    if poll 30 playing "$3"; then
        kill -TERM $2
        pid_ends_within $2 2
        [ "$code" = 0 ] || fail "$1: SIGTERM during play ended with '$code', not 0 within 2 s"
    else
        fail "$1: play did not begin: $(cat "${4:-/dev/null}")"
        kill -9 $2 2>/dev/null
    fi
}

# --- 1. closed outputs --------------------------------------------------------------------
runfolder "$work/closed"
rm "$work/closed/s2.ogg"
(cd "$work/closed" && exec "$build/tervana" >&- 2>&-) &
pid=$!
pid_ends_within $pid 20
[ "$code" = 1 ] || fail "closed outputs and a missing sound: ended with '$code', not 1"

runfolder "$work/closed"
mkdir "$work/closed/mapall.map"  # an export that cannot be written: a warning
(cd "$work/closed" && TERVANA_FRAME_LOG=$work/closed.log exec "$build/tervana" >&- 2>&-) &
pid=$!
games+=($pid)
plays_then_ends "closed outputs and a warning" $pid "$work/closed.log"

# --- 2. named pipes -------------------------------------------------------------------------
for name in config.txt map.txt; do
    runfolder "$work/fifo"
    rm "$work/fifo/$name" && mkfifo "$work/fifo/$name"
    (cd "$work/fifo" && exec "$build/tervana" >"$work/fifo.txt" 2>&1) &
    pid=$!
    pid_ends_within $pid 20
    [ "$code" = 1 ] || fail "a named pipe as $name: ended with '$code', not 1"
    says "$work/fifo.txt" "\"$name\" in the folder" && says "$work/fifo.txt" "named pipe" ||
        fail "a named pipe as $name: $(cat "$work/fifo.txt")"
done

runfolder "$work/fifo"
mkfifo "$work/fifo/mapcol.map" "$work/frames.fifo"
(cd "$work/fifo" && TERVANA_FRAME_LOG=$work/frames.fifo exec "$build/tervana" >"$work/fifo.txt" 2>&1) &
pid=$!
games+=($pid)
if poll 30 says "$work/fifo.txt" "mapcol.map"; then
    says "$work/fifo.txt" "frame log" || fail "a named pipe as the frame log was not reported: $(cat "$work/fifo.txt")"
    kill -TERM $pid
    pid_ends_within $pid 2
    [ "$code" = 0 ] || fail "named pipes as an export and the frame log: SIGTERM ended with '$code', not 0 within 2 s"
else
    fail "a named pipe as mapcol.map was not reported: $(cat "$work/fifo.txt")"
    kill -9 $pid 2>/dev/null
fi

# --- 3. the installed game, ten at once -------------------------------------------------------
cmake --install "$build" --prefix "$work/inst" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "install"; }
printf '320\n240\n0\n60\n' >"$work/inst/share/games/tervana/config.txt"  # ten windows fit the screen
export HOME=$work/home
player=$HOME/.local/share/tervana
mkdir -p "$HOME" "$work/start"
pids=()
for n in $(seq 10); do
    (cd "$work/start" && TERVANA_FRAME_LOG=$work/ten-$n.log exec "$work/inst/games/tervana" >"$work/ten-$n.txt" 2>&1) &
    pids+=($!)
done
games+=("${pids[@]}")
all_playing() { for n in $(seq 10); do playing "$work/ten-$n.log" || return 1; done; }
poll 45 all_playing
for n in $(seq 10); do
    pid=${pids[$((n - 1))]}
    if playing "$work/ten-$n.log" && alive $pid; then
        kill -TERM $pid
        pid_ends_within $pid 5
        [ "$code" = 0 ] || fail "copy $n of ten ended with '$code' after SIGTERM"
    else
        fail "copy $n of ten did not play: $(cat "$work/ten-$n.txt")"
        kill -9 $pid 2>/dev/null
    fi
done
[ -z "$(ls -A "$player" | grep '^\.')" ] || fail "hidden files left in the player's folder: $(ls -A "$player")"

# --- 4. an unrelated config.txt where the installed game starts -----------------------------
printf 'colour=blue\n' >"$work/start/config.txt"
(cd "$work/start" && TERVANA_FRAME_LOG=$work/home.log exec "$work/inst/games/tervana" >"$work/home.txt" 2>&1) &
pid=$!
games+=($pid)
plays_then_ends "an unrelated config.txt" $pid "$work/home.log" "$work/home.txt"
says "$work/home.txt" "\"$work/start\" holds a config.txt but no map.txt" && says "$work/home.txt" "\"$player\"" ||
    fail "the game did not say which folder it took and why: $(cat "$work/home.txt")"
[ "$(cat "$work/start/config.txt")" = "colour=blue" ] || fail "the unrelated config.txt was changed"

# --- 5. a file size limit -------------------------------------------------------------------
# 1000 blocks of 1 KiB: the frame log and settings.txt fit, each export (some MiB) does not.
runfolder "$work/limit"
(cd "$work/limit" && ulimit -f 1000 && TERVANA_FRAME_LOG=$work/limit.log exec "$build/tervana" >"$work/limit.txt" 2>&1) &
pid=$!
games+=($pid)
plays_then_ends "a file size limit" $pid "$work/limit.log" "$work/limit.txt"
for export in mapall.map mapcol.map maptyp.map maphight.map; do
    [ "$(grep -c "\"$export\"" "$work/limit.txt")" = 1 ] || fail "a file size limit: $export was not said once: $(cat "$work/limit.txt")"
done
[ -z "$(ls -A "$work/limit" | grep '\.part$')" ] || fail "a file size limit left parts of files: $(ls -A "$work/limit")"

# --- 6. a settings.txt that cannot be read ----------------------------------------------------
# As root every file reads, so the game runs as nobody, in a folder it may write to: the
# file could be replaced there.
chmod 755 "$work"
runfolder "$work/unread"
printf 'Tervana-Einstellungen\r\n30 Lautst\xc3\xa4rke\r\n200 Maus\r\n0 Vollbild\r\n' >"$work/unread/settings.txt"
cp "$work/unread/settings.txt" "$work/settings.before"
chmod 000 "$work/unread/settings.txt"
chmod 777 "$work/unread"
(cd "$work/unread" && TERVANA_FRAME_LOG=$work/unread/frames.log exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$build/tervana" >"$work/unread.txt" 2>&1) &
pid=$!
games+=($pid)
if poll 30 playing "$work/unread/frames.log"; then
    wid=$(xdotool search --onlyvisible --pid $pid --name '^Tervana$' 2>/dev/null | tail -1)
    xdotool windowfocus --sync "$wid" key F11
    poll 20 says "$work/unread.txt" "last until it ends" || fail "an unreadable settings.txt: the switch did not say it is not kept"
    kill -TERM $pid
    pid_ends_within $pid 5
    [ "$code" = 0 ] || fail "an unreadable settings.txt: SIGTERM ended with '$code'"
else
    fail "an unreadable settings.txt: play did not begin: $(cat "$work/unread.txt")"
    kill -9 $pid 2>/dev/null
fi
[ "$(grep -c 'cannot read "settings.txt"' "$work/unread.txt")" = 1 ] && [ "$(grep -c 'last until it ends' "$work/unread.txt")" = 1 ] ||
    fail "an unreadable settings.txt was not said once, nor its change once: $(cat "$work/unread.txt")"
cmp -s "$work/settings.before" "$work/unread/settings.txt" || fail "an unreadable settings.txt was written over"

report "robustness of the real program"
