#!/usr/bin/env bash
# Cross-builds Tervana for 64-bit Windows into build-windows/ and makes the zip a player
# unpacks anywhere: build-windows/Tervana-<version>-windows-x64.zip. The libraries come
# from packaging/windows-deps.sh (built once, then reused); the font table and the pictures
# and sounds, which are data, from the generators of a native build: the folder named by
# TERVANA_HOST_BUILD (test.sh names its own, build/), else build-windows-host/, made here.
#   bash packaging/windows.sh [--tests]
# With --tests the Windows tests are built as well; `ctest --test-dir build-windows` runs them
# under Wine, beside that native build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
with_tests=false
[ "${1:-}" = --tests ] && with_tests=true
source tools/deps.sh
source packaging/windows-deps.sh

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi

# The native build: its generators, and the game and map tool the tests compare with. One
# that is configured already is only built, as it is.
host=${TERVANA_HOST_BUILD:-build-windows-host}
if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DTERVANA_TESTS=OFF -DTERVANA_BENCH=OFF "${launcher[@]}"
fi
host=$(cd "$host" && pwd)
nice cmake --build "$host" -j2 --target tervana-fontgen assets tervana tervana-map

export PKG_CONFIG_LIBDIR="$TERVANA_WINDOWS_PKG_CONFIG_LIBDIR:/usr/x86_64-w64-mingw32/lib/pkgconfig"
export PKG_CONFIG_PATH=
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/packaging/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTERVANA_TESTS=ON -DTERVANA_BENCH=OFF -DTERVANA_HOST_FONTGEN="$host/platform/sdl/tervana-fontgen" \
  -DTERVANA_HOST_BUILD="$host" "${launcher[@]}"
targets=(tervana tervana-map)
if $with_tests; then targets+=(tervana-tests hold_open); fi
nice cmake --build build-windows -j2 --target "${targets[@]}"

version=$(sed -n 's/^project(Tervana VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=Tervana-$version-windows-x64
stage=build-windows/$name
rm -rf "$stage" "build-windows/$name.zip"
mkdir -p "$stage/licences"
# Without their symbols: a tenth of the size.
x86_64-w64-mingw32-strip -o "$stage/tervana.exe" build-windows/tervana.exe
x86_64-w64-mingw32-strip -o "$stage/tervana-map.exe" build-windows/tools/map/tervana-map.exe
cp "$host"/assets/* "$stage/"
cp data/config.txt data/map.txt data/readme.txt "$stage/"
# Notepad reads both line ends; CR LF for the ones the player reads first.
sed 's/$/\r/' packaging/windows-readme.txt > "$stage/windows.txt"

# The licence of each part inside the programs, as Debian's packages state them.
cp packaging/copyright "$stage/licences/tervana.txt"
for dir in $(echo "$TERVANA_WINDOWS_PKG_CONFIG_LIBDIR" | tr ':' ' '); do
  for copyright in "${dir%/lib/pkgconfig}"/share/doc/*/copyright; do
    cp "$copyright" "$stage/licences/$(basename "$(dirname "$copyright")").txt"
  done
done
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licences/zlib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/mingw-w64-runtime-and-winpthreads.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licences/gcc-runtime-libgcc-libstdc++.txt"
for f in "$stage"/licences/*.txt; do sed -i 's/\r\?$/\r/' "$f"; done

(cd build-windows && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "Made build-windows/$name.zip"
