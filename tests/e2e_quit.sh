#!/usr/bin/env bash
# Quit requests at ill-chosen moments, on the real program under Xvfb: the window's close
# button, SIGTERM and Ctrl+C (SIGINT) as soon as the first loading screen shows, in the
# middle of a carve that would take an hour, during play and on the score screen. Each must
# end the program with exit code 0 within moments, in the state it was sent in: loading
# never goes on to the export, play never starts, the score screen is left at once. Then the
# map tool: Ctrl+C stops a long carve, and arguments that make no sense are refused.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
x_server

endless="2000000000
0
0
0
0
0
0
"  # two billion segments: an hour of carving, so loading cannot finish before the request
carve=6  # the loading screen shown before the carve starts ("Erstelle Map")

request() {  # request close|TERM|INT
    case $1 in
        close) close_window ;;
        *) kill -s "$1" "$game" ;;
    esac
}
check() {  # check WHAT: the game must have ended with 0
    [ "$code" = 0 ] || fail "$1: ended with '$code', not 0 ($(head -c 300 "$out"))"
    echo "$1: exit $code after ${took} ms"
}
no_export() {
    [ ! -e "$work/run/mapall.map" ] || fail "$1: loading went on to the export"
    [ "$(game_frames)" = 0 ] || fail "$1: play started"
}

# --- at the start of loading -----------------------------------------------------------------
for how in close TERM INT; do
    run_folder "$build" "$endless"
    game_start "$work/run" "$build/tervana"
    wait_logged 1
    request $how
    ends_within 20
    check "$how at the first loading screen"
    no_export "$how at the first loading screen"
done

# --- in the middle of a carve that would take an hour ------------------------------------------
for how in close TERM INT; do
    run_folder "$build" "$endless"
    game_start "$work/run" "$build/tervana"
    wait_logged $carve
    request $how
    ends_within 20
    check "$how during the carve"
    no_export "$how during the carve"
    [ "$(logged)" = $carve ] || fail "$how during the carve: $(logged) loading screens, not $carve: the carve ended"
    # The carve looks for requests as it goes; one that did not would run for an hour.
    [ "$took" -lt 5000 ] || fail "$how during the carve took ${took} ms to be noticed"
done

# --- during play and on the score screen ------------------------------------------------------
run_folder "$build"
game_start "$work/run" "$build/tervana"
wait_game_frames 2
request TERM
ends_within 20
check "TERM during play"
[ "$(score_frames)" = 0 ] || fail "TERM during play: the score screen showed"

run_folder "$build"
game_start "$work/run" "$build/tervana"
wait_game_frames 2
press key Escape
wait_score
running || fail "Escape ended the program instead of showing the score"
request INT
ends_within 20
check "INT on the score screen"

# --- the map tool ---------------------------------------------------------------------------
run_folder "$build" "$endless"
(cd "$work/run" && exec "$build/tools/map/tervana-map" >"$work/out.txt" 2>&1) &
game=$! out=$work/out.txt
# Reading map.txt takes a moment; a tenth of a second of work is the carve under way.
wait_for 20 "the map tool to carve" busy_for "$game" 100
running || fail "the map tool's endless carve ended by itself: $(cat "$out")"
kill -s INT "$game"
ends_within 20
[ "$code" != hung ] && [ "$code" != 0 ] || fail "Ctrl+C did not stop the map tool ($code)"
[ ! -e "$work/run/mapall.map" ] || fail "the map tool went on to the export after Ctrl+C"
echo "map tool: Ctrl+C ended it with $code after ${took} ms"

refused() {  # refused ARGS...: the map tool must stop with a usage error, writing nothing
    (cd "$work/run" && timeout 60 "$build/tools/map/tervana-map" "$@" >"$work/out.txt" 2>&1)
    local code=$?
    [ "$code" = 2 ] || fail "tervana-map $*: exit $code, not 2"
    grep -q "usage:" "$work/out.txt" || fail "tervana-map $*: no usage text: $(cat "$work/out.txt")"
}
run_folder "$build"
refused --out ""
refused --seed twelve
refused --seed 4294967296
refused --seed ""
[ ! -e "$work/run/mapall.map" ] || fail "a refused call wrote export files"

report quit
