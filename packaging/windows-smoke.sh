#!/usr/bin/env bash
# Plays the Windows zip under Wine and Xvfb: unpacked into a folder with umlauts and spaces in
# its name, the game shows its loading screens and plays (game frames in its frame log);
# Escape and Enter on the score screen, and a close of the window, each end it with exit 0;
# the game it recorded checks on Linux; the exports it writes (and, the second time,
# replaces) are the native build's for the same seed, and one held open by another program
# is named in a message and keeps its content; started elsewhere, it plays in
# %APPDATA%\Tervana. Then every golden replay is checked by tervana.exe. Wine's prefix lives
# in build-windows/wine, set up on the first run (bounded) and reused. The native build in
# build/ checks the replay and makes the exports to compare with.
#   bash packaging/windows-smoke.sh [build-windows]
set -uo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build-windows}" && pwd)
source "$src/tools/realgame/realgame.sh"
source "$src/packaging/windows-wine.sh"
x_server
wine_prefix "$build/wine" || exit 1

zip=$(ls "$build"/Tervana-*-windows-x64.zip | tail -1)
folder="$work/Spiele für Jürgen"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$zip") || { fail "cannot unpack $zip"; report "Windows"; }
game_dir=$(ls -d "$folder"/Tervana-*)

# --- 1. a game: loading, play, Escape, Enter ------------------------------------------------
TERVANA_SEED=4 game_start "$game_dir" "$wine" tervana.exe
wait_logged 1 && echo "loading screens shown"
wait_game_frames 30 && echo "30 game frames shown"
# Some play for the replay: a walk, a turn, fire.
hold keydown w 60
press mousemove_relative -- 90 0
hold mousedown 1 36
press key Escape
wait_score && press key Return
ends_within 60
[ "$code" = 0 ] || fail "Enter on the score screen ended with '$code', not 0: $(head -c 400 "$out")"
for f in mapall.map mapcol.map maptyp.map maphight.map; do
    [ -f "$game_dir/$f" ] || fail "$f was not written"
done
# The game Windows recorded checks on Linux, checkpoint for checkpoint.
cp "$game_dir/last.replay" "$work/windows.replay"
"$src/build/tervana" --check-replay "$work/windows.replay" >"$work/check.txt" 2>&1 ||
    fail "the replay recorded under Windows does not check on Linux: $(head -c 400 "$work/check.txt")"
echo "recorded under Windows, checked on Linux: $(cat "$work/check.txt")"

# --- 2. the window's close ----------------------------------------------------------------
TERVANA_SEED=4 game_start "$game_dir" "$wine" tervana.exe
wait_game_frames 10
close_window
ends_within 60
[ "$code" = 0 ] || fail "closing the window ended with '$code', not 0: $(head -c 400 "$out")"
grep -q "cannot" "$out" && fail "the second game said: $(grep "cannot" "$out" | head -c 400)"
mkdir -p "$work/native"
(cd "$game_dir" && "$src/build/tools/map/tervana-map" --seed 4 --out "$work/native" >/dev/null)
for f in mapall.map mapcol.map maptyp.map maphight.map; do
    cmp -s "$game_dir/$f" "$work/native/$f" || fail "$f differs from the native build's for the same seed"
done

# --- 2b. an export another program holds open ------------------------------------------------
# The game says so, naming the file, goes on, and the held file keeps its old content.
x86_64-w64-mingw32-gcc-posix -municode -O2 "$src/tests/windows/hold_open.c" -o "$work/hold_open.exe" ||
    fail "cannot build the helper that holds a file open"
cp "$game_dir/mapall.map" "$work/mapall.before"
"$wine" "$work/hold_open.exe" "$game_dir/mapall.map" 300 >"$work/hold.txt" 2>&1 &
holder=$!
at_exit "kill $holder"
wait_for 60 "the helper to hold mapall.map open" grep -q holding "$work/hold.txt"
TERVANA_SEED=5 game_start "$game_dir" "$wine" tervana.exe
wait_game_frames 10
close_window
ends_within 60
[ "$code" = 0 ] || fail "with mapall.map held open the game ended with '$code', not 0: $(head -c 400 "$out")"
grep -q 'cannot replace "mapall.map": another program holds it open' "$out" ||
    fail "no clear message for the export held open: $(head -c 400 "$out")"
cmp -s "$game_dir/mapall.map" "$work/mapall.before" || fail "the held mapall.map changed"
cmp -s "$game_dir/mapcol.map" "$work/native/mapcol.map" && fail "mapcol.map was not replaced with seed 5's"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null

# --- 3. started outside a run folder: the player's folder %APPDATA%\Tervana ----------------
appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -1)
rm -rf "$appdata/Tervana"
mkdir -p "$work/elsewhere"
TERVANA_SEED=4 game_start "$work/elsewhere" "$wine" "$game_dir/tervana.exe"
wait_game_frames 10
for f in config.txt map.txt readme.txt baum.png s1.ogg; do
    [ -f "$appdata/Tervana/$f" ] || fail "the player's folder lacks $f"
done
# Wine passes no Unix signal on as a console event to a window program, so Ctrl+C is not
# tried here; the window's close ends this one.
close_window
ends_within 60
[ "$code" = 0 ] || fail "closing the window ended with '$code', not 0: $(head -c 400 "$out")"

# --- 4. the golden replays, one named by a path with umlauts and spaces -------------------------
cp "$src/tests/replays/walk.replay" "$folder/"
(cd "$game_dir" && "$wine" tervana.exe --check-replay "$folder/walk.replay") >"$work/replay.txt" 2>&1 ||
    fail "a replay in \"$folder\" does not check: $(head -c 400 "$work/replay.txt")"
for replay in "$src"/tests/replays/*.replay; do
    (cd "$game_dir" && timeout 600 "$wine" tervana.exe --check-replay "$replay") >"$work/replay.txt" 2>&1
    result=$?
    echo "replay $(basename "$replay"): exit $result, $(tail -c 300 "$work/replay.txt" | tr '\n' ' ')"
    [ $result = 0 ] || fail "the replay $(basename "$replay") does not check under Windows"
done
report "Windows"
