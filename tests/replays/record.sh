#!/usr/bin/env bash
# Records the golden replays by playing the real game under Xvfb with xdotool:
#   walk.replay   a walk across the island, turning as it goes;
#   fight.replay  pick-ups on a long zig-zag walk, then a fight in which the player fires
#                 each of the five weapons, and Enter;
#   death.replay  standing among the enemies, firing, until the player dies;
#   fight-flame.replay  the zig-zag walk, then a fight with the rifle and the flame thrower.
# They are short runs on a crowded island of a fixed seed. The test suite checks them with
# tervana --check-replay; a change that alters play fails them, and they are recorded again
# on purpose, with the reason in the commit:
#   bash tests/replays/record.sh build            (all of them, here)
#   bash tests/replays/record.sh build DIR fight  (only the fight, into DIR)
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
into=${2:-$here}
src=$(cd "$here/../.." && pwd)
source "$src/tools/realgame/realgame.sh"

crowded="200
8
20
2
4
8
6
"  # about 10000 walkable cells for 3001 enemies and 5001 pick-ups

walk() {
    for i in 1 2 3 4 5 6; do
        xdotool keydown w sleep 1 mousemove_relative -- 15 0 keyup w
        xdotool keydown a sleep 0.3 keyup a
    done
}

# Weapon keys count while held in a frame, so each is held for a few frames. The walk first
# zig-zags over the crowded island, where every other cell holds a pick-up, to gather
# ammunition for every weapon; then each weapon fires while the player turns.
fight() {
    for i in $(seq 20); do
        xdotool keydown w keydown d sleep 0.6 keyup d keydown a sleep 0.6 keyup a mousemove_relative -- 25 0 keyup w
    done
    xdotool mousedown 1
    for k in 1 2 3 4 5; do
        xdotool keydown $k sleep 0.2 keyup $k
        for i in 1 2 3; do xdotool mousemove_relative -- 30 0 sleep 0.5; done
    done
    xdotool mouseup 1 keydown 1 sleep 0.2 keyup 1 keydown Return sleep 1 keyup Return
}

flame() {
    for i in $(seq 20); do
        xdotool keydown w keydown d sleep 0.6 keyup d keydown a sleep 0.6 keyup a mousemove_relative -- 25 0 keyup w
    done
    xdotool mousedown 1
    for k in 1 5 1 5; do
        xdotool keydown $k sleep 0.2 keyup $k
        for i in 1 2 3; do xdotool mousemove_relative -- 30 0 sleep 0.5; done
    done
    xdotool mouseup 1
}

death() {
    xdotool mousedown 1
    wait_score
    xdotool mouseup 1
}

record() {  # record NAME SEED ACTION [end by Escape]
    run_folder "$build" "$crowded"
    TERVANA_SEED=$2 game_start "$work/run" "$build/tervana"
    wait_game_frames 1 || return 1
    press >/dev/null
    $3
    [ "${4:-}" = escape ] && press key Escape
    wait_score || return 1
    press key Return
    ends_within 60
    [ "$code" = 0 ] || { fail "$1: the game ended with $code"; return 1; }
    cp "$work/run/last.replay" "$into/$1.replay"
    echo "$1.replay: $("$build/tervana" --check-replay "$into/$1.replay" 2>&1)"
}

mkdir -p "$into"
x_server
status=0
wanted=" ${*:3} "  # names after the folder record only those
[ "$wanted" != "  " ] || wanted=" walk fight death fight-flame "
[[ "$wanted" != *" walk "* ]] || record walk 11 walk escape || status=1
[[ "$wanted" != *" fight "* ]] || record fight 12 fight escape || status=1
[[ "$wanted" != *" death "* ]] || record death 13 death || status=1
[[ "$wanted" != *" fight-flame "* ]] || record fight-flame 14 flame escape || status=1
exit $status
