#!/usr/bin/env bash
# Plays the Windows zip that packaging/windows.sh made under Wine and Xvfb, as
# tests/windows/e2e_wine.sh plays a build: unpacked into a folder with umlauts and spaces in
# its name, compared with the native build it was made beside (TERVANA_HOST_BUILD, as for
# windows.sh); then every golden replay is checked by the zip's tervana.exe.
#   bash packaging/windows-smoke.sh
set -uo pipefail
cd "$(dirname "$0")/.."
host=${TERVANA_HOST_BUILD:-build-windows-host}
zip=$(ls "$PWD"/build-windows/Tervana-*-windows-x64.zip | tail -1)
[ -f "$zip" ] && [ -x "$host/tervana" ] || { echo "No zip in build-windows or no native build in $host: run bash packaging/windows.sh first" >&2; exit 1; }
nice cmake --build build-windows -j2 --target hold_open >/dev/null || exit 1
status=0
bash tests/windows/e2e_wine.sh build-windows "$host" "$zip" || status=1

source packaging/windows-wine.sh
wine_prefix "$PWD/build-windows/wine" || exit 1
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
for replay in "$PWD"/tests/replays/*.replay; do
    (cd "$unpacked"/Tervana-* && timeout $((300 * ${TERVANA_WAIT_SCALE:-1})) "$wine" tervana.exe --check-replay "$replay") \
        >"$unpacked/check.txt" 2>&1
    result=$?
    echo "replay $(basename "$replay"): exit $result, $(tail -c 200 "$unpacked/check.txt" | tr '\n' ' ')"
    [ $result = 0 ] || status=1
done
exit $status
