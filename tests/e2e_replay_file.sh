#!/usr/bin/env bash
# The replay file of the real program under Xvfb:
#   1. a named pipe at last.replay: the game plays, says once that it cannot write the replay,
#      and ends on SIGTERM; the pipe stays a pipe;
#   2. (as root) a link that another user placed at last.replay in a folder everyone may write
#      to: refused with a word, the file it points at untouched;
#   3. two games in one folder: the replay left behind is one game's, whole: it checks;
#   4. a replay that asks for 2^31 path segments: --check-replay and --replay say at once what
#      it asks, then how far the carve is, and SIGTERM ends them at once.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
source "$src/tools/realgame/realgame.sh"
export TERVANA_NO_MESSAGEBOX=1
x_server

said() { grep -c "$1" "$2" 2>/dev/null || true; }
said_once() { [ "$(said "$1" "$2")" = 1 ]; }
mentions() { grep -q "$1" "$2" 2>/dev/null; }

# A game that plays a second with its replay refused, then ends on SIGTERM with 0.
plays_without_replay() {
    local why=$1
    wait_game_frames 90
    wait_for 30 "the word that the replay cannot be written" mentions "cannot write the replay" "$out"
    said_once "cannot write the replay" "$out" || fail "said more than once: $(cat "$out")"
    mentions "$why" "$out" || fail "the reason \"$why\" is not said: $(cat "$out")"
    kill -TERM "$game"
    ends_within 30
    [ "$code" = 0 ] || fail "SIGTERM ended the game with $code"
}

# --- 1. a named pipe ---------------------------------------------------------------------------
run_folder "$build"
mkfifo "$work/run/last.replay"
TERVANA_SEED=5 game_start "$work/run" "$build/tervana"
plays_without_replay "named pipe"
[ -p "$work/run/last.replay" ] || fail "the pipe is gone"

# --- 2. another user's link in a shared folder --------------------------------------------------
if [ "$(id -u)" = 0 ]; then
    run_folder "$build"
    chmod 1777 "$work/run"
    echo "the victim's notes" >"$work/victim.txt"
    ln -s "$work/victim.txt" "$work/run/last.replay"
    chown -h nobody "$work/run/last.replay"
    TERVANA_SEED=5 game_start "$work/run" "$build/tervana"
    plays_without_replay "another user"
    [ "$(cat "$work/victim.txt")" = "the victim's notes" ] || fail "the file the link points at was changed"
    [ -L "$work/run/last.replay" ] || fail "the link is gone"
else
    echo "skipped: only root can plant a link that belongs to another user"
fi

# --- 3. two games in one folder -----------------------------------------------------------------
# The second game has a frame log and output of its own; the library's waits look at the first.
second_frames() { [ -f "$work/frames2.txt" ] && awk '$2 > 1000' "$work/frames2.txt" | wc -l || echo 0; }
run_folder "$build"
TERVANA_SEED=6 game_start "$work/run" "$build/tervana"
wait_game_frames 70
(cd "$work/run" && SDL_AUDIODRIVER=dummy TERVANA_SEED=7 TERVANA_FRAME_LOG="$work/frames2.txt" \
    exec "$build/tervana" >"$work/out2.txt" 2>&1) &
second=$!
at_exit "kill -9 $second"
wait_for 60 "the second game's frame 70" _at_least second_frames 70
wait_game_frames $(($(game_frames) + 70))
kill -TERM "$game"
ends_within 30
[ "$code" = 0 ] || fail "SIGTERM ended the first game with $code"
wait_for 30 "the second game's next second" _at_least second_frames $(($(second_frames) + 70))
kill -TERM "$second"
poll 30 eval '! kill -0 $second 2>/dev/null'
wait "$second"
[ $? = 0 ] || fail "SIGTERM ended the second game with $?: $(cat "$work/out2.txt")"
checked=$("$build/tervana" --check-replay "$work/run/last.replay" 2>&1)
[ $? = 0 ] || fail "the replay two games left does not check: $checked"
ls -a "$work/run" | grep -q '\.recording$' && fail "a game's own replay name was left: $(ls -a "$work/run")"

# --- 4. a replay that asks for an hour of carving -------------------------------------------------
# A golden replay with 2^31 - 1 segments in its header (and the header's CRC made anew).
python3 - "$src/tests/replays/walk.replay" "$work/big.replay" <<'EOF'
import struct, sys, zlib
d = bytearray(open(sys.argv[1], 'rb').read())
at = 11 + d[10] + 4 + 16  # magic, format, version, seed, config.txt
d[at:at + 4] = struct.pack('<i', 2**31 - 1)
end = at + 28 + 4         # map.txt, assets
d[end:end + 4] = struct.pack('<I', zlib.crc32(bytes(d[:end])))
open(sys.argv[2], 'wb').write(d)
EOF
big_said() { mentions 'the replay ".*big.replay" asks for 2147483647 path segments; carving them takes about [0-9]* minutes' "$out"; }
progress() { mentions 'carving the island of the replay ".*big.replay": [0-9]* % ' "$out"; }
run_folder "$build"
# The folder's own time changes with any file made or removed in it, even for a moment.
listing() { ls -la --time-style=full-iso "$work/run" | grep -v ' \.\.$'; }
listing >"$work/before.txt"
for how in --check-replay --replay; do
    game_start "$work/run" "$build/tervana" $how "$work/big.replay"
    wait_for 10 "$how: the word of what the replay asks" big_said
    wait_for 60 "$how: the carve's progress" progress
    kill -TERM "$game"
    ends_within 5
    [ "$code" != hung ] || fail "$how: SIGTERM did not end it within 5 s"
    [ "$how" = --check-replay ] || [ "$code" = 0 ] || fail "$how: SIGTERM ended it with $code"
    echo "$how: $(head -2 "$out" | tr '\n' ' ')"
done
listing >"$work/after.txt"
cmp -s "$work/before.txt" "$work/after.txt" || fail "checking or watching wrote into the folder: $(diff "$work/before.txt" "$work/after.txt")"

report "replay file"
