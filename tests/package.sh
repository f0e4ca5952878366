#!/usr/bin/env bash
# Builds the Debian package and plays the game from it, unpacked into a temporary root
# (which also shows that it finds its data wherever it lies) with a fresh home folder:
#   1. the package: its name, computed library dependencies, stripped programs, icons of
#      the sizes their folders name, a valid menu entry, no lintian error or warning;
#   2. a first start outside any run folder fills ~/.local/share/tervana, reaches the first
#      game frame, ends with Escape and Enter (exit code 0) and writes the export files there;
#   3. a second start keeps an edited map.txt and the player's own picture, and restores a
#      missing picture and a sound whose link points elsewhere;
#   4. clear messages and a non-zero exit for broken settings in the player's folder
#      (which stay as they are) and for a home that cannot hold the folder; a run folder
#      is still played in, and a build without installed data behaves as before.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"

# --- 1. the package --------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/pkg/tervana_*_amd64.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { ls "$work/pkg"; echo "FAIL: no single tervana_<version>_amd64.deb"; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "tervana_${version}_amd64.deb" ] || fail "package file $(basename "$deb") does not match version $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libpng16-16 libvorbisfile3 libc6; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in tervana tervana-map; do
    file -L "$root/usr/games/$program" | grep -q ', stripped' || fail "$program is not stripped: $(file "$root/usr/games/$program")"
done
for size in 48 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/tervana.png
    [ "$(identify -format '%wx%h' "$icon" 2>&1)" = "${size}x${size}" ] || fail "icon $icon is not ${size}x${size}"
done
desktop-file-validate "$root/usr/share/applications/tervana.desktop" || fail "the menu entry does not validate"
grep -qx 'Exec=/usr/games/tervana' "$root/usr/share/applications/tervana.desktop" || fail "the menu entry does not start /usr/games/tervana"
grep -q 'SIL Open Font License' "$root/usr/share/doc/tervana/copyright" || fail "the copyright file lacks the font's licence"
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt"; fail "lintian"; }

# --- the game from the package, under Xvfb ---------------------------------------------------
x_server
unset XDG_DATA_HOME

installed=$root/usr/games/tervana
data=$root/usr/share/games/tervana
mkdir -p "$work/home" "$work/elsewhere"
export HOME=$work/home
player=$HOME/.local/share/tervana

start() {  # start PROGRAM FOLDER: runs the program in FOLDER
    game_start "$2" "$1"
}
finish() {  # waits for the game to end; sets code to its exit code
    ends_within 60
}
pixel() {  # pixel IMAGE X Y -> "r,g,b"
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
lifebar() {  # lifebar R,G,B: the colour of a life bar (red grows with life, green falls, blue 128)
    local r g b
    IFS=, read -r r g b <<<"$1"
    [ "$b" = 128 ] && [ $((r + g)) -ge 254 ] && [ $((r + g)) -le 255 ]
}
shows_life() {  # shows_life NAME: a screenshot with the life bar, whatever its length
    import -window root "$work/$1.png" && lifebar "$(pixel "$work/$1.png" 22 10)"
}
play() {  # play NAME: the installed game from a folder without config.txt, to its first frame and out
    TERVANA_SEED=20261217 start "$installed" "$work/elsewhere"
    wait_game_frames 1 || { finish; return; }
    wait_for 60 "$1: the life bar of the first game frame" shows_life "$1"
    press key Escape
    wait_score
    press key Return
    finish
    [ "$code" = 0 ] || fail "$1: Escape and Enter ended with '$code', not 0: $(cat "$work/out.txt")"
}
linked() {  # linked NAME: the player's NAME links to the installed file
    [ -L "$player/$1" ] && [ "$(readlink "$player/$1")" = "$(realpath "$data")/$1" ] ||
        fail "$1 in the player's folder is not a link to the installed file: $(ls -l "$player/$1" 2>&1)"
}

# --- 2. the first start ---------------------------------------------------------------------
play first
for f in config.txt map.txt readme.txt; do
    [ -f "$player/$f" ] && [ ! -L "$player/$f" ] && cmp -s "$player/$f" "$data/$f" || fail "$f was not copied into $player"
done
for f in erde.png figur1.png t.ogg; do linked $f; done
for f in mapall.map mapcol.map maptyp.map maphight.map; do
    [ "$(wc -l <"$player/$f" 2>/dev/null)" = 2048 ] || fail "$f was not written into $player"
done
[ -z "$(ls "$work/elsewhere")" ] || fail "the game wrote into the folder it was started in: $(ls "$work/elsewhere")"

# --- 3. the second start: the player's edits stay, damaged links come back ----------------------
printf '300\n15\n45\n7\n12\n26\n20\n' >"$player/map.txt"
rm "$player/wasser.png"
rm "$player/figur1.png" && cp "$data/figur1.png" "$player/figur1.png"  # the player's own
ln -sfn /nowhere/t.ogg "$player/t.ogg"
play second
[ "$(cat "$player/map.txt")" = "$(printf '300\n15\n45\n7\n12\n26\n20')" ] || fail "the edited map.txt was replaced"
for f in wasser.png t.ogg; do linked $f; done
[ -f "$player/figur1.png" ] && [ ! -L "$player/figur1.png" ] || fail "the player's own figur1.png was replaced"

# --- 4. messages ---------------------------------------------------------------------------------
expect_failure() {  # expect_failure WHAT TEXT: the game ended non-zero, its message holding TEXT
    finish
    [ "$code" != 0 ] && [ "$code" != timeout ] || fail "$1 ended with '$code'"
    grep -qF -- "$2" "$work/out.txt" || fail "$1: the message lacks '$2': $(cat "$work/out.txt")"
}
cp "$player/map.txt" "$work/edited-map.txt"
printf -- '-1\n' >"$player/map.txt"
start "$installed" "$work/elsewhere"
expect_failure "a map.txt that carves no land" "map.txt"
cmp -s "$player/map.txt" <(printf -- '-1\n') || fail "the broken map.txt was replaced"

export XDG_DATA_HOME=$work/xdg
mkdir -p "$XDG_DATA_HOME/tervana" && printf '0\n0\n0\n60\n' >"$XDG_DATA_HOME/tervana/config.txt"
start "$installed" "$work/elsewhere"
expect_failure "a config.txt asking for 0 x 0" "config.txt asks for 0 x 0"
[ "$(cat "$XDG_DATA_HOME/tervana/config.txt")" = "$(printf '0\n0\n0\n60')" ] || fail "the broken config.txt was replaced"
[ -f "$XDG_DATA_HOME/tervana/map.txt" ] && [ -L "$XDG_DATA_HOME/tervana/erde.png" ] || fail "XDG_DATA_HOME/tervana was not filled"
unset XDG_DATA_HOME

echo "a file, not a folder" >"$work/plainfile"
HOME=$work/plainfile start "$installed" "$work/elsewhere"
expect_failure "a home that is a file" "\"$work/plainfile/.local/share/tervana\""

mkdir -p "$work/run" && cp "$data"/* "$work/run/" && printf '0\n0\n0\n60\n' >"$work/run/config.txt"
HOME=$work/fresh-home start "$installed" "$work/run"
expect_failure "a run folder's config.txt asking for 0 x 0" "config.txt asks for 0 x 0"
HOME=$work/fresh-home start "$build/tervana" "$work/elsewhere"
expect_failure "a build without installed data, outside a run folder" "cannot read \"config.txt\""
[ ! -e "$work/fresh-home" ] || fail "a player's folder was made where none was needed"

report package
