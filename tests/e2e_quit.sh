#!/usr/bin/env bash
# Quit requests at ill-chosen moments, on the real program under Xvfb: the window's close
# button, SIGTERM and Ctrl+C (SIGINT) as soon as the window appears, in the middle of a carve
# that would take an hour, during play and on the score screen. Each must end the program with
# exit code 0 within moments, without starting play. Then the map tool: Ctrl+C stops a long
# carve, and arguments that make no sense are refused.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $xvfb $game 2>/dev/null; rm -rf "$work"' EXIT
game=""
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for n in $(seq 200 260); do [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }; done
Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

endless="2000000000
0
0
0
0
0
0
"  # two billion segments: an hour of carving

runfolder() {  # a fresh run folder; $1, if given, is the map.txt to use
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$build"/run/*.png "$build"/run/*.ogg "$work/run/"
    cp "$src"/data/config.txt "$src"/data/map.txt "$work/run/"
    [ -z "${1:-}" ] || printf '%s' "$1" >"$work/run/map.txt"
}
now() { date +%s%3N; }
start() {
    (cd "$work/run" && exec "$build/tervana" >"$work/out.txt" 2>&1) &
    game=$!
    wid=$(timeout 20 xdotool search --sync --name '^Tervana$' | head -1)
}
# ends_within SECONDS: waits for the game to end; sets code (exit code or "hung") and took (ms).
ends_within() {
    local asked=$(now) deadline=$(($(now) + $1 * 1000))
    while kill -0 $game 2>/dev/null && [ "$(now)" -lt $deadline ]; do sleep 0.02; done
    took=$(($(now) - asked))
    if kill -0 $game 2>/dev/null; then kill -9 $game; wait $game 2>/dev/null; code=hung; else wait $game; code=$?; fi
}
request() {  # request close|TERM|INT
    case $1 in
        close) /usr/bin/python3 "$src/tests/xclose.py" "$wid" ;;
        *) kill -s "$1" $game ;;
    esac
}
check() {  # check WHAT: the game must have ended with 0 and not started play
    [ "$code" = 0 ] || fail "$1: ended with '$code', not 0 ($(head -c 300 "$work/out.txt"))"
    echo "$1: exit $code after ${took} ms"
}

# --- at the start of loading -----------------------------------------------------------------
for how in close TERM INT; do
    runfolder
    start
    [ -n "$wid" ] || fail "no window appeared"
    request $how
    ends_within 10
    check "$how as soon as the window appeared"
    # A signal arrives at once; the close request needs a helper program to start first,
    # and loading may be over by then on a busy machine.
    [ $how = close ] || [ ! -e "$work/run/mapall.map" ] || fail "$how at the start: loading went on to the export"
done

# --- in the middle of a carve that would take an hour ------------------------------------------
for how in close TERM INT; do
    runfolder "$endless"
    start
    sleep 1.5  # the images load in moments; the carve is under way
    kill -0 $game 2>/dev/null || fail "the endless carve ended by itself: $(cat "$work/out.txt")"
    request $how
    ends_within 10
    check "$how during the carve"
    [ "$took" -lt 2000 ] || fail "$how during the carve took ${took} ms to be noticed"
done

# --- during play and on the score screen ------------------------------------------------------
waitplay() {  # until the export files are written, the last step before play
    for i in $(seq 100); do [ -s "$work/run/maphight.map" ] && return; sleep 0.1; done
    fail "play never started"
}
runfolder
start
waitplay
sleep 0.5
request TERM
ends_within 10
check "TERM during play"

runfolder
start
waitplay
sleep 0.5
xdotool windowfocus --sync "$wid" key Escape
sleep 0.5
kill -0 $game 2>/dev/null || fail "Escape ended the program instead of showing the score"
request INT
ends_within 10
check "INT on the score screen"

# --- the map tool ---------------------------------------------------------------------------
runfolder "$endless"
(cd "$work/run" && exec "$build/tools/map/tervana-map" >"$work/out.txt" 2>&1) &
game=$!
sleep 1
kill -0 $game 2>/dev/null || fail "the map tool's endless carve ended by itself"
kill -s INT $game
ends_within 10
[ "$code" != hung ] && [ "$code" != 0 ] || fail "Ctrl+C did not stop the map tool ($code)"
echo "map tool: Ctrl+C ended it with $code after ${took} ms"

refused() {  # refused ARGS...: the map tool must stop with a usage error, writing nothing
    (cd "$work/run" && "$build/tools/map/tervana-map" "$@" >"$work/out.txt" 2>&1)
    local code=$?
    [ "$code" = 2 ] || fail "tervana-map $*: exit $code, not 2"
    grep -q "usage:" "$work/out.txt" || fail "tervana-map $*: no usage text: $(cat "$work/out.txt")"
}
runfolder
refused --out ""
refused --seed twelve
refused --seed 4294967296
refused --seed ""
[ ! -e "$work/run/mapall.map" ] || fail "a refused call wrote export files"

if [ $failures -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all quit checks passed"
