#!/usr/bin/env bash
# Builds Tervana, makes its run folder (build-play/run) and starts the game there.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DTERVANA_TESTS=OFF -DTERVANA_BENCH=OFF
cmake --build build-play -j2 --target tervana tervana-map assets
cp data/config.txt data/map.txt data/readme.txt build-play/run/
cd build-play/run
exec ../tervana
