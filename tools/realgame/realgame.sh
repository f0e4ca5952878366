# Sourced by every script that drives the real program (the end-to-end tests, the package
# test, the benches): an X server of the script's own, the game's window found by its
# process, and waits on what the game shows or writes, each bounded, each failing with a
# message that says what never came. No wait here is a guess of how fast the machine is:
# the next one may be twice as fast or half as fast.
#
# The caller sets `src` (the source tree) before sourcing; the library sets `work` (a scratch
# folder, removed at exit), `failures`, and after game_start `game` (the pid), `out` (its
# stdout and stderr) and `framelog` (its frame log: one line per presented frame, the wall
# clock in microseconds and the frame's draw calls first). A script adds its own clean-up
# with `at_exit 'command'`.

# Errors go to stderr only, where the scripts read them: a message box would wait for a click
# that never comes. Exported, so that every program a script starts has it, however started.
export TERVANA_NO_MESSAGEBOX=1

work=$(mktemp -d)
failures=0
game=""
xvfb=""
cleanups=""
at_exit() { cleanups="$cleanups; $1"; }
_realgame_exit() {
    eval "${cleanups#; }" 2>/dev/null
    [ -z "$game" ] || kill -9 "$game" 2>/dev/null
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap _realgame_exit EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
report() {  # report WHAT: the closing line and the exit code
    if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
    echo "all $1 checks passed"
}
now() { date +%s%3N; }

# poll SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds (0) or SECONDS have
# passed (1). wait_for SECONDS WHAT COMMAND... does the same and fails with "never came: WHAT".
# TERVANA_WAIT_SCALE stretches every bound on a machine much slower than these.
poll() {
    local deadline=$(($(now) + $1 * ${TERVANA_WAIT_SCALE:-1} * 1000))
    shift
    until "$@"; do
        [ "$(now)" -lt $deadline ] || return 1
        sleep 0.02
    done
}
wait_for() {
    local seconds=$1 what=$2
    shift 2
    poll "$seconds" "$@" || { fail "never came within $seconds s: $what"; return 1; }
}

# x_server [WxHxD]: an X server that picks a free display itself (a number chosen by looking
# first can go to two runs starting at once, which then play in each other's windows).
# A second call replaces the server of the first.
x_server() {
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; fi
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    wait_for 30 "the X server to name its display" test -s "$work/display" || exit 1
    export DISPLAY=:$(head -1 "$work/display")
    wait_for 30 "the X server to answer" xdpyinfo_quiet || exit 1
}
xdpyinfo_quiet() { xdpyinfo >/dev/null 2>&1; }

# run_folder BUILD [MAP]: a fresh run folder $work/run with the build's images and sounds and
# the shipped settings; MAP, if given, is the text of map.txt.
run_folder() {
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$1"/run/*.png "$1"/run/*.ogg "$work/run/"
    cp "$src"/data/config.txt "$src"/data/map.txt "$src"/data/readme.txt "$work/run/"
    [ -z "${2:-}" ] || printf '%s' "$2" >"$work/run/map.txt"
}

# game_start FOLDER PROGRAM [ARGS...]: starts the program in FOLDER with its frame log on;
# the caller's environment goes with it (TERVANA_SEED=4 game_start ... works).
game_start() {
    local folder=$1
    shift
    out=$work/out.txt framelog=$work/frames.txt
    rm -f "$framelog" "$out"
    (cd "$folder" && SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} TERVANA_FRAME_LOG="$framelog" exec "$@" >"$out" 2>&1) &
    game=$!
}
running() { kill -0 "$game" 2>/dev/null; }

# What the frame log shows so far. Loading screens and the score screen draw a few texts and
# rectangles (a loading screen also up to a few hundred tiles of the first view's ground into
# a canvas); a game frame draws thousands of tiles, figures and items (every item, every frame).
logged() { [ -f "$framelog" ] && wc -l <"$framelog" || echo 0; }
game_frames() { [ -f "$framelog" ] && awk '$2 > 1000' "$framelog" | wc -l || echo 0; }
score_frames() { [ -f "$framelog" ] && awk '$2 > 1000 { play = 1 } play && $2 <= 1000' "$framelog" | wc -l || echo 0; }
_at_least() { [ "$("$1")" -ge "$2" ]; }
_ended_or() { ! running || "$@"; }

# wait_logged N / wait_game_frames N / wait_score: until that much is presented; fail early
# (with the program's own words) when the program ends first.
_wait_shown() {
    local seconds=$1 what=$2 count=$3 at_least=$4
    wait_for "$seconds" "$what" _ended_or _at_least "$count" "$at_least" || return 1
    _at_least "$count" "$at_least" && return 0
    fail "the program ended before $what: $(head -c 400 "$out")"
    return 1
}
wait_logged() { _wait_shown 60 "loading screen $1" logged "$1"; }
wait_game_frames() { _wait_shown 60 "game frame $1" game_frames "$1"; }
wait_score() { _wait_shown 60 "the score screen" score_frames 1; }

# The game's window, looked up by its process each time: SDL may replace the first window
# it makes when it sets up OpenGL, and input sent to the dead one is lost.
# A script that starts the game through a wrapper (/usr/bin/time) names the game's own pid
# in window_pid.
_window() { xdotool search --onlyvisible --pid "${window_pid:-$game}" --name '^Tervana$' 2>/dev/null | tail -1; }
_has_window() { [ -n "$(_window)" ]; }
window() {
    wait_for 60 "a window of the game" _has_window || return 1
    _window
}
# press ARGS...: xdotool's words (key, keydown, mousedown ...) with the game's window focused.
press() {
    local wid
    wid=$(window) || return 1
    xdotool windowfocus --sync "$wid" "$@"
}
# close_window: the window manager's close request, as the title bar's button sends it.
close_window() {
    local wid
    wid=$(window) || return 1
    /usr/bin/python3 "$src/tools/realgame/xclose.py" "$wid" || fail "could not send the close request"
}
# hold ARGS... FRAMES: keys or buttons down (xdotool's keydown/mousedown words) for FRAMES
# game frames, then up again. For example: hold keydown w 60
hold() {
    local n=$(($# - 1)) count=${!#}
    local args=("${@:1:$n}")
    press "${args[@]}" || return 1
    wait_game_frames $(($(game_frames) + count))
    xdotool "${args[@]/down/up}"
}

# ends_within SECONDS: waits for the program to end; sets `code` (its exit code, or "hung",
# when it was killed after SECONDS) and `took` (ms).
ends_within() {
    local asked
    asked=$(now)
    poll "$1" _not_running
    took=$(($(now) - asked))
    if running; then
        kill -9 "$game"; wait "$game" 2>/dev/null; code=hung
    else
        wait "$game"; code=$?
    fi
    game=""
}
_not_running() { ! running; }

# busy_for PID MS: the process has spent MS milliseconds of CPU time.
busy_for() {
    local ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$ticks" ] && [ $((ticks * 1000 / $(getconf CLK_TCK))) -ge "$2" ]
}

shot() { import -window root "$work/$1.png"; }
pixel() {  # pixel IMAGE X Y -> "r,g,b"
    convert "$work/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# medians ROWS NAME WIDTHS: for the rows of build NAME in the file ROWS (name, run, then one
# figure a column), the median of each figure column ("-" left out), printed after "NAME med"
# in the widths given, one a column.
medians() {
    awk -v name="$2" '$1 == name' "$1" | awk -v name="$2" -v widths="$3" '
        { for (c = 3; c <= NF; ++c) col[c, NR] = $c; if (NF > last) last = NF }
        END {
            printf "%-8s %3s", name, "med"
            split(widths, width, " ")
            for (c = 3; c <= last; ++c) {
                n = 0; for (r = 1; r <= NR; ++r) if (col[c, r] != "-") v[++n] = col[c, r] + 0
                for (a = 1; a <= n; ++a) for (b = a + 1; b <= n; ++b) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
                w = width[c - 2]
                if (n == 0) printf " %*s", w, "-"; else printf " %*.2f", w, n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            }
            printf "\n"
        }'
}

# side_by_side HEADER WIDTHS: `runs` rounds over the build folders in `builds`, each calling
# the script's `measure BUILD NAME RUN` (one row per run), then the median row of each build.
side_by_side() {
    local k r
    for k in "${!builds[@]}"; do echo "build$((k + 1)) = ${builds[$k]}"; done
    echo "$1"
    for r in $(seq "$runs"); do
        for k in "${!builds[@]}"; do measure "${builds[$k]}" "build$((k + 1))" "$r"; done
    done | tee "$work/rows.txt"
    echo "median of the runs:"
    echo "$1"
    for k in "${!builds[@]}"; do medians "$work/rows.txt" "build$((k + 1))" "$2"; done
}

# build_folders [FOLDER ...]: `builds`, the absolute paths of the build folders named (the
# folder build when none is); fails for one that does not exist.
build_folders() {
    [ $# -gt 0 ] || set -- build
    builds=()
    local b
    for b in "$@"; do builds+=("$(cd "$b" && pwd)") || return 1; done
}
