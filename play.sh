#!/usr/bin/env bash
# Builds Tervana, makes its run folder (build/run) and starts the game there.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTERVANA_TESTS=OFF -DTERVANA_BENCH=OFF
cmake --build build -j2 --target tervana tervana-map assets
cp data/config.txt data/map.txt data/readme.txt build/run/
cd build/run
exec ../tervana
