#!/usr/bin/env bash
# The real tervana.exe under Wine and Xvfb, in a folder with umlauts and spaces in its name,
# beside the native build it must agree with:
#   1. a game: the loading screens, play, Escape and Enter on the score screen, exit 0; the
#      replay it recorded checks on Linux; P pauses and goes on; a game played with a pad
#      (one SDL makes inside the game, TERVANA_VIRTUAL_PAD) walks, pauses with Start, ends
#      with Back, and its replay checks on Linux too;
#   2. the window's close ends it with 0; the four exports are the native build's for the seed;
#   3. an export another program holds open is named, play goes on, its content stays;
#   4. started outside a run folder it plays in %APPDATA%\Tervana, which its start fills;
#   5. a replay named by a path with umlauts and spaces checks;
#   6. bad input as on Linux, each run by both builds: a missing picture and a damaged
#      config.txt name the file and end with Linux's non-zero code; in a read-only folder
#      (a read-only mount, where the system allows one) both name every export they cannot
#      write, play on and end with 0, and every file stays as it was.
# Wine's prefix is BUILD/wine-display, set up on the first run (bounded) and reused: a prefix
# of its own, for a Wine that the tests without a display started (BUILD/wine) keeps the
# desktop it made without one, and no window opens there.
#   bash tests/windows/e2e_wine.sh WINDOWS_BUILD NATIVE_BUILD [ZIP]
# With ZIP, the game played is the zip unpacked; without, tervana.exe of WINDOWS_BUILD with the
# native build's pictures and sounds and the shipped settings.
set -uo pipefail
build=$(cd "${1:?Windows build folder}" && pwd)
host=$(cd "${2:?native build folder}" && pwd)
zip=${3:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
source "$src/tools/realgame/realgame.sh"
source "$src/packaging/windows-wine.sh"
x_server
wine_prefix "$build/wine-display" || exit 1
exports="mapall.map mapcol.map maptyp.map maphight.map"

folder="$work/Spiele für Jürgen"
mkdir -p "$folder"
if [ -n "$zip" ]; then
    (cd "$folder" && cmake -E tar xf "$zip") || { fail "cannot unpack $zip"; report "Windows"; }
    game_dir=$(ls -d "$folder"/Tervana-*)
else
    game_dir="$folder/Tervana"
    mkdir -p "$game_dir"
    cp "$build/tervana.exe" "$host"/assets/* "$src"/data/config.txt "$src"/data/map.txt "$src"/data/readme.txt "$game_dir/"
fi
# A copy of the game's folder as it was unpacked, for the cases that spoil one.
fresh="$work/fresh"
cp -r "$game_dir" "$fresh"
spoilt() {  # spoilt NAME: a fresh copy of the game's folder at "$folder/NAME", set as game_dir
    game_dir="$folder/$1"
    rm -rf "$game_dir" && cp -r "$fresh" "$game_dir"
}

# --- 1. a game: loading, play, Escape, Enter ------------------------------------------------
spoilt "Tervana Spiel"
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
for f in $exports; do
    [ -f "$game_dir/$f" ] || fail "$f was not written"
done
# The game Windows recorded checks on Linux, checkpoint for checkpoint.
cp "$game_dir/last.replay" "$work/windows.replay"
"$host/tervana" --check-replay "$work/windows.replay" >"$work/check.txt" 2>&1 ||
    fail "the replay recorded under Windows does not check on Linux: $(head -c 400 "$work/check.txt")"
echo "recorded under Windows, checked on Linux: $(tr '\n' ' ' <"$work/check.txt")"

# The pause menu shows its first row, Weiter, chosen in yellow at (248, 192) of the 1024 x 768
# window; a frame's picture kept by the game (TERVANA_FRAME_SHOTS) or a screenshot of it.
yellow_menu() {  # yellow_menu PICTURE [X Y]: the picture shows the menu, the window at X, Y
    local n
    n=$(convert "$1" -crop "144x60+$((248 + ${2:-0}))+$((192 + ${3:-0}))" +repage -fill black +opaque 'rgb(255,210,0)' \
        -fill white -opaque 'rgb(255,210,0)' -format '%[fx:mean*w*h]' info: | cut -d. -f1)
    [ "${n:-0}" -gt 100 ]
}
window_menu() {
    local wx wy
    eval "$(xdotool getwindowgeometry --shell "$(window)" | grep -E '^[XY]=' | sed 's/^X=/wx=/; s/^Y=/wy=/')"
    import -window root "$work/menu.png" 2>/dev/null && yellow_menu "$work/menu.png" "$wx" "$wy"
}
not_window_menu() { ! window_menu; }
TERVANA_SEED=4 game_start "$game_dir" "$wine" tervana.exe
wait_game_frames 10
press key p
wait_for 60 "the pause menu after P" window_menu && echo "P showed the pause menu"
press key p
wait_for 60 "play again after P" not_window_menu
wait_game_frames $(($(game_frames) + 10))
close_window
ends_within 60
[ "$code" = 0 ] || fail "the paused game ended with '$code', not 0: $(head -c 400 "$out")"

p() { echo $((16 + $1)); }  # frame f of play is present 16 + f
printf '%s\n' "$(p 20) lefty -1" "$(p 50) lefty 0" "$(p 60) start 1" "$(p 62) start 0" "$(p 90) start 1" "$(p 92) start 0" \
    "$(p 110) back 1" "$(p 112) back 0" "$(p 130) a 1" >"$work/pad.txt"
TERVANA_SEED=4 TERVANA_VIRTUAL_PAD="$work/pad.txt" TERVANA_FRAME_SHOTS=$(p 75) game_start "$game_dir" "$wine" tervana.exe
ends_within 120
[ "$code" = 0 ] || fail "the pad's game ended with '$code', not 0: $(head -c 400 "$out")"
yellow_menu "$framelog-$(p 75).png" || fail "Start on the pad did not pause the game"
cp "$game_dir/last.replay" "$work/pad.replay"
"$host/tervana" --check-replay "$work/pad.replay" >"$work/check.txt" 2>&1 ||
    fail "the pad's game recorded under Windows does not check on Linux: $(head -c 400 "$work/check.txt")"
echo "a pad's game under Windows, checked on Linux: $(tail -1 "$work/check.txt")"

# --- 2. the window's close; the exports ---------------------------------------------------------
TERVANA_SEED=4 game_start "$game_dir" "$wine" tervana.exe
wait_game_frames 10
close_window
ends_within 60
[ "$code" = 0 ] || fail "closing the window ended with '$code', not 0: $(head -c 400 "$out")"
grep -q "cannot" "$out" && fail "the second game said: $(grep "cannot" "$out" | head -c 400)"
mkdir -p "$work/native"
(cd "$game_dir" && "$host/tools/map/tervana-map" --seed 4 --out "$work/native" >/dev/null)
for f in $exports; do
    cmp -s "$game_dir/$f" "$work/native/$f" || fail "$f differs from the native build's for the same seed"
done
echo "the four exports of seed 4 are the native build's"

# --- 3. an export another program holds open ----------------------------------------------------
# The game says so, naming the file, goes on, and the held file keeps its old content.
cp "$game_dir/mapall.map" "$work/mapall.before"
"$wine" "$build/tests/windows/hold_open.exe" "$game_dir/mapall.map" 300 >"$work/hold.txt" 2>&1 &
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

# --- 4. started outside a run folder: the player's folder %APPDATA%\Tervana ----------------
appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -1)
rm -rf "$appdata/Tervana"
mkdir -p "$work/elsewhere"
TERVANA_SEED=4 game_start "$work/elsewhere" "$wine" "$game_dir/tervana.exe"
wait_game_frames 10
for f in config.txt map.txt readme.txt baum.png s1.ogg; do
    [ -f "$appdata/Tervana/$f" ] || fail "the player's folder lacks $f"
done
close_window
ends_within 60
[ "$code" = 0 ] || fail "closing the window ended with '$code', not 0: $(head -c 400 "$out")"

# --- 5. a replay named by a path with umlauts and spaces ------------------------------------------
replay=$(ls "$src"/tests/replays/*.replay | head -1)
cp "$replay" "$folder/Aufnahme für Jürgen.replay"
(cd "$game_dir" && "$wine" tervana.exe --check-replay "$folder/Aufnahme für Jürgen.replay") >"$work/replay.txt" 2>&1 ||
    fail "a replay in \"$folder\" does not check: $(head -c 400 "$work/replay.txt")"

# --- 6. bad input, as on Linux ----------------------------------------------------------------
# both_end_alike WHAT FILE: the game in game_dir, under Windows and then Linux (in a copy
# spoilt alike), ends by itself with the same non-zero code; Windows' message names FILE.
both_end_alike() {
    local what=$1 file=$2 windows linux
    game_start "$game_dir" "$wine" tervana.exe
    ends_within 60
    windows=$code
    grep -qF "$file" "$out" || fail "$what: Windows' message does not name $file: $(head -c 400 "$out")"
    echo "$what, Windows: exit $windows: $(head -c 300 "$out")"
    rm -rf "$work/linux" && cp -r "$game_dir" "$work/linux"
    game_start "$work/linux" "$host/tervana"
    ends_within 60
    linux=$code
    [ "$windows" != 0 ] && [ "$windows" != hung ] && [ "$windows" = "$linux" ] ||
        fail "$what: Windows ended with '$windows', Linux with '$linux'"
}
spoilt "ohne Bild"
rm "$game_dir/laser.png"
both_end_alike "a missing picture" laser.png
spoilt "kaputte Einstellungen"
printf '\x00\xff\xfeBreite?\r\n768\r\n' >"$game_dir/config.txt"
cp "$game_dir/config.txt" "$work/config.before"
both_end_alike "a damaged config.txt" config.txt
cmp -s "$game_dir/config.txt" "$work/config.before" || fail "the damaged config.txt was changed"

# A read-only folder: a read-only mount of a fresh game folder, where the system lets the test
# make one (it needs root).
spoilt "schreibgeschützt"
readonly_dir="$folder/schreibgeschützt (nur lesen)"
mkdir -p "$readonly_dir"
if mount --bind "$game_dir" "$readonly_dir" 2>/dev/null && mount -o remount,bind,ro "$readonly_dir" 2>/dev/null; then
    at_exit "umount '$readonly_dir'"
    (cd "$game_dir" && ls -laR --time-style=full-iso && find . -type f -exec md5sum {} +) >"$work/ro.before"
    TERVANA_SEED=4 game_start "$readonly_dir" "$wine" tervana.exe
    wait_game_frames 10
    close_window
    ends_within 60
    [ "$code" = 0 ] || fail "a read-only folder: closing the window ended with '$code', not 0: $(head -c 400 "$out")"
    for f in $exports; do
        grep -q "\"$f\"" "$out" || fail "a read-only folder: $f is not named: $(head -c 600 "$out")"
    done
    echo "a read-only folder: $(head -c 300 "$out")"
    # Linux, in the same folder, alike.
    TERVANA_SEED=4 game_start "$readonly_dir" "$host/tervana"
    wait_game_frames 10
    close_window
    ends_within 60
    [ "$code" = 0 ] || fail "a read-only folder: on Linux closing the window ended with '$code', not 0"
    for f in $exports; do
        grep -q "\"$f\"" "$out" || fail "a read-only folder: Linux does not name $f: $(head -c 600 "$out")"
    done
    umount "$readonly_dir"
    (cd "$game_dir" && ls -laR --time-style=full-iso && find . -type f -exec md5sum {} +) >"$work/ro.after"
    cmp -s "$work/ro.before" "$work/ro.after" || fail "a read-only folder: its files changed: $(diff "$work/ro.before" "$work/ro.after" | head -5)"
else
    echo "a read-only folder: not tried, the system lets this user mount none"
    umount "$readonly_dir" 2>/dev/null
fi

report "Windows"
