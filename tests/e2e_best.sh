#!/usr/bin/env bash
# The table of best runs with the real program under Xvfb:
#   1. two short games enter the table; the score screen shows it below the score only with
#      the detailed display; `--scores` lists both, `--scores --check` proves both replays;
#   2. a run whose replay was swapped for another run's fails the check, which says so and
#      exits 1;
#   3. in a folder it may not write to, the game starts, plays and shows its score screen with
#      the run; the table and its replays stay as they were, and the fault is said once.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
x_server

# A crowded island: enemies wound one another from the first frame, so the score grows at once.
crowded="200
8
20
2
4
8
6
"
detailed=$'Tervana-Einstellungen\n100\n100\n0\n0\n1\n'

# play SEED FRAMES: a game that walks and fires, ended with Escape; leaves the score screen's
# picture in $work/score-SEED.png and closes it.
play() {
    TERVANA_SEED=$1 game_start "$work/run" "$build/tervana"
    wait_game_frames 1
    press keydown w mousedown 1
    wait_game_frames $(($(game_frames) + $2))
    xdotool mouseup 1 keyup w
    press key Escape
    wait_score
    import -window "$(window)" "$work/score-$1.png" 2>/dev/null
    press key Return
    ends_within 60
    [ "$code" = 0 ] || fail "the game of island $1 ended with $code: $(cat "$out")"
}
# lit IMAGE: how many pixels of the band below the score (1024 x 768) are not black.
lit() { convert "$1" -crop 1024x120+0+470 -threshold 10% -format '%[fx:int(mean*w*h)]' info:; }

# --- 1. two games, the table, its check ----------------------------------------------------------
run_folder "$build" "$crowded"
play 11 60
printf '%s' "$detailed" >"$work/run/settings.txt"
play 12 120
[ "$(lit "$work/score-11.png")" = 0 ] || fail "the simple display's score screen shows more than the score"
[ "$(lit "$work/score-12.png")" -gt 500 ] || fail "the detailed display's score screen shows no table below the score"
listed=$(cd "$work/run" && "$build/tervana" --scores 2>&1)
[ $? = 0 ] || fail "--scores failed: $listed"
echo "$listed"
[ "$(echo "$listed" | grep -cE '^ *[12]\. ')" = 2 ] || fail "--scores lists no two runs: $listed"
echo "$listed" | grep -qE ' 11 .* best-[0-9-]+-11\.replay$' || fail "--scores names no replay of island 11: $listed"
checked=$(cd "$work/run" && "$build/tervana" --scores --check 2>&1)
[ $? = 0 ] || fail "--scores --check of two real runs failed: $checked"
echo "$checked" | grep -q '^2 of 2 runs pass$' || fail "--scores --check does not say both pass: $checked"

# --- 2. a replay swapped for another run's -----------------------------------------------------
replays=($(cd "$work/run" && ls best-*.replay))
[ ${#replays[@]} = 2 ] || fail "the folder does not hold one replay for each run: ${replays[*]}"
cp "$work/run/${replays[0]}" "$work/kept.replay"
cp "$work/run/${replays[1]}" "$work/run/${replays[0]}"
checked=$(cd "$work/run" && "$build/tervana" --scores --check 2>&1)
[ $? = 1 ] || fail "--scores --check passed a replay of another run: $checked"
echo "$checked" | grep -q 'FAILS: .*belongs to another run' || fail "the check does not say which run fails: $checked"
echo "$checked" | grep -q '^1 of 2 runs pass$' || fail "the check does not count the passing run: $checked"
cp "$work/kept.replay" "$work/run/${replays[0]}"

# --- 3. a folder the game may not write to ----------------------------------------------------------
# As root every folder is writable, so the game runs as nobody in the root-owned run folder.
chmod 755 "$work"
chmod 755 "$work/run"
before=$(cd "$work/run" && md5sum scores.txt best-*.replay)
mkdir -m 777 "$work/log"
out=$work/out.txt framelog=$work/log/frames.txt
(cd "$work/run" && SDL_AUDIODRIVER=dummy TERVANA_SEED=13 TERVANA_FRAME_LOG=$framelog exec setpriv --reuid=nobody \
    --regid=nogroup --clear-groups "$build/tervana" >"$out" 2>&1) &
game=$!
wait_game_frames 1
press key Escape
wait_score
press key Return
ends_within 60
[ "$code" = 0 ] || fail "the game in a folder it may not write ended with $code: $(cat "$out")"
after=$(cd "$work/run" && md5sum scores.txt best-*.replay)
[ "$before" = "$after" ] || fail "a folder that cannot be written lost or changed a file of the table"
[ "$(grep -c 'scores.txt' "$out")" = 1 ] || fail "the table that cannot be written is not said once: $(cat "$out")"

report "best runs"
