#!/usr/bin/env bash
# Keeps the layers as built: a file may include headers of its own folder and of the folders
# below it, never above, and only platform/ includes the libraries of the machine (SDL,
# libpng, libvorbis, the system's own headers), and of platform/ only the SDL backend's room
# (platform/sdl/) includes SDL and its sound libraries. The platform knows no game: none of the
# game's words (its figures, weapons, shots, the Player) is found in platform/. The test
# backend (platform/recorder.*) stays in the tests: no shipped program (tervana, tervana-map)
# includes it or links it.
#   platform  <  state  <  replay  <  world  <  actors  <  app  <  tools, bench, fuzz, tests
#   bash tests/layers.sh            checks; lists every offending line and fails on any
#   bash tests/layers.sh --arrows   lists which folder includes which, with the counts
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
    case $1 in
    platform) echo 0 ;; state) echo 1 ;; replay) echo 2 ;; world) echo 3 ;; actors) echo 4 ;; app) echo 5 ;;
    *) echo 6 ;;
    esac
}
game_folders="platform state replay world actors app"
all_folders="$game_folders tools bench fuzz tests"
# Every include of a project header, as "from-folder to-folder file:line". A header named
# without a folder is looked up beside the including file first, as the compiler does; one
# found nowhere without a folder is made by the build beside the folder's objects.
arrows() {
    for from in $all_folders; do
        grep -rnE --include='*.cpp' --include='*.h' '^\s*#\s*include\s*"' "$from" || true
    done | while IFS=: read -r file line text; do
        header=${text#*\"}
        header=${header%%\"*}
        dir=${file%/*}
        from=${file%%/*}
        if [[ -e $dir/$header && $header == *..* ]]; then
            target=$(realpath -m --relative-to=. "$dir/$header")
        elif [[ -e $dir/$header ]]; then
            target=$dir/$header
        elif [[ $header != */* ]]; then
            target=$from/$header
        else
            target=$header
        fi
        echo "$from ${target%%/*} $file:$line"
    done
}
if [[ ${1:-} == --arrows ]]; then
    arrows | awk '$1 != $2 { print $1 " -> " $2 }' | sort | uniq -c
    exit 0
fi
bad=0
while read -r from to where; do
    [[ $from == "$to" ]] && continue
    if [[ " $all_folders " != *" $to "* ]]; then
        echo "$where includes a header from \"$to\", which is no folder of the game"; bad=1
    elif (( $(rank "$to") > $(rank "$from") )); then
        echo "$where: $from/ includes from $to/, a layer above it"; bad=1
    elif [[ $from != tools && $from != bench && $from != fuzz && $from != tests ]] && [[ " $game_folders " != *" $to "* ]]; then
        echo "$where: $from/ includes from $to/"; bad=1
    fi
done < <(arrows)
# The machine's libraries, and the system headers of C and POSIX, stay behind platform/.
for folder in state replay world actors app; do
    if grep -rnE --include='*.cpp' --include='*.h' \
        '^\s*#\s*include\s*<(SDL|png|vorbis|ogg|zlib|unistd|fcntl|dirent|signal|pthread|dlfcn|sys/|linux/|X11)' "$folder"; then
        echo "the lines above: $folder/ includes a library of the machine; only platform/ may"; bad=1
    fi
done
# Within the platform, SDL and its sound libraries stay in the SDL backend's room: the
# interface and the system's side beside it serve every backend.
if grep -nE '^\s*#\s*include\s*<(SDL|vorbis|ogg)' platform/*.cpp platform/*.h; then
    echo "the lines above: platform/ outside platform/sdl/ includes SDL or its sound libraries"; bad=1
fi
# The game's words below the game: the names of its things and records, whole words.
if grep -rnwE --include='*.cpp' --include='*.h' --include='*.txt' \
    'Tfigur|tshot|TItem|Player|PartPlayer|figures?|weapons?|enem(y|ies)|shots?|pick-ups?' platform; then
    echo "the lines above: platform/ speaks of the game; the platform knows none"; bad=1
fi
# The test backend in a shipped program: its header in the program's code, or its library in
# what the programs and the libraries they link are made of.
shipped="app state replay world actors platform/sdl tools/map"
# shellcheck disable=SC2086
if grep -rnE --include='*.cpp' --include='*.h' '^\s*#\s*include\s*"[^"]*recorder\.h"' $shipped; then
    echo "the lines above: a shipped program includes the test backend"; bad=1
fi
if grep -nE 'tervana_recorder|recorder\.cpp' CMakeLists.txt app/CMakeLists.txt state/CMakeLists.txt replay/CMakeLists.txt \
    world/CMakeLists.txt actors/CMakeLists.txt platform/sdl/CMakeLists.txt tools/map/CMakeLists.txt; then
    echo "the lines above: a shipped program links the test backend"; bad=1
fi
if (( bad )); then
    echo "tests/layers.sh: the layers are broken (see above)" >&2
    exit 1
fi
echo "layers hold: every include points to its own folder or one below"
