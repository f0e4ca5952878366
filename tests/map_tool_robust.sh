#!/usr/bin/env bash
# The map tool where players make things hard (no display needed):
#   1. killed twenty times while it writes the export files, then run once more: no hidden
#      temporary file is left, and the exports are whole;
#   2. its report to a full standard output is a failure, not exit 0;
#   3. an empty --png is refused like an empty --out;
#   4. a carve of billions of segments says how long it will take;
#   5. installed and run where there is no map.txt, it says where the player's map.txt is.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
tool=$build/tools/map/tervana-map
pid=""
at_exit 'kill $pid'
says() { grep -qF -- "$2" "$1" 2>/dev/null; }
parts() { ls -A "$work/out" | grep '\.part$'; }

mkdir -p "$work/run" "$work/out"
cp "$src/data/map.txt" "$work/run/"

# --- 1. kills while the exports are written ---------------------------------------------------
shopt -s nullglob dotglob
writing() { local f; for f in "$work"/out/.*."$1"-*.part; do return 0; done; return 1; }  # writing PID
killed=0
left=0
for n in $(seq 40); do  # until twenty runs were killed while they wrote
    [ $left -lt 20 ] || break
    (cd "$work/run" && exec "$tool" --seed $n --out "$work/out" >/dev/null 2>&1) &
    pid=$!
    deadline=$((SECONDS + 20))
    # A tight loop without sleeping or forking: the four files take only tens of milliseconds.
    until writing $pid || ! kill -0 $pid 2>/dev/null || [ $SECONDS -gt $deadline ]; do :; done
    kill -9 $pid 2>/dev/null && killed=$((killed + 1))
    wait $pid 2>/dev/null
    writing $pid && left=$((left + 1))
done
[ $left = 20 ] || fail "only $left of $killed kills came while a run wrote"
(cd "$work/run" && "$tool" --seed 1 --out "$work/out" >"$work/report.txt" 2>&1) || fail "the run after the kills failed: $(cat "$work/report.txt")"
[ -z "$(parts)" ] || fail "temporary files left after $killed kills and a full run: $(parts | head -3)"
for f in mapall.map mapcol.map maptyp.map maphight.map; do
    [ "$(wc -l <"$work/out/$f")" = 2048 ] || fail "$f is not whole after the kills"
done
echo "killed $killed runs, $left of them while they wrote; the next run left $(ls -A "$work/out" | wc -l) files"

# --- 2. a full standard output --------------------------------------------------------------
(cd "$work/run" && "$tool" --seed 1 --out "$work/out" >/dev/full 2>"$work/full.txt")
code=$?
[ $code = 1 ] || fail "a full standard output ended with $code, not 1"
says "$work/full.txt" "standard output" || fail "a full standard output was not reported: $(cat "$work/full.txt")"

# --- 3. an empty --png ------------------------------------------------------------------------
(cd "$work/run" && "$tool" --png "" >/dev/null 2>"$work/png.txt")
code=$?
[ $code = 2 ] || fail "--png \"\" ended with $code, not 2"
says "$work/png.txt" "--png needs" || fail "--png \"\" was not explained: $(cat "$work/png.txt")"

# --- 4. a carve of billions of segments ---------------------------------------------------------
printf '2000000000\n0\n0\n0\n0\n0\n0\n' >"$work/run/map.txt"
(cd "$work/run" && exec "$tool" --out "$work/out" >/dev/null 2>"$work/long.txt") &
pid=$!
poll 10 says "$work/long.txt" "2000000000 path segments" || fail "a long carve was not announced: $(cat "$work/long.txt")"
kill -INT $pid
poll 5 eval '! kill -0 $pid 2>/dev/null' || fail "Ctrl+C did not stop the long carve"
cp "$src/data/map.txt" "$work/run/"

# --- 5. the installed tool outside the player's folder -------------------------------------------
cmake --install "$build" --prefix "$work/inst" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "install"; }
mkdir -p "$work/empty"
(cd "$work/empty" && HOME=$work/home "$work/inst/games/tervana-map" >/dev/null 2>"$work/where.txt")
code=$?
[ $code = 1 ] || fail "the installed tool without map.txt ended with $code, not 1"
says "$work/where.txt" "\"$work/home/.local/share/tervana\"" || fail "the tool did not say where the game's map.txt is: $(cat "$work/where.txt")"

report "robustness of the map tool"
