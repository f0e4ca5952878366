#!/usr/bin/env bash
# Builds Tervana and runs every test: unit and pixel tests and the end-to-end runs under Xvfb;
# then again, under AddressSanitizer and UndefinedBehaviorSanitizer, every test of the game's
# own code, the long soak of the game loop among them (the tests labelled "display" stay out
# of that run: the system's graphics drivers they load leak by themselves); last, every
# differential fuzz target for 20 seconds (fuzz/run.sh runs them longer).
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
# Tests and benchmarks on by name: play.sh and packaging/deb.sh configure the same folder without them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTERVANA_TESTS=ON -DTERVANA_BENCH=ON
cmake --build build -j2
cp data/config.txt data/map.txt data/readme.txt build/run/
ctest --test-dir build --output-on-failure -j2

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVANA_SANITIZE=ON -DTERVANA_BENCH=OFF
cmake --build build-sanitize -j2 --target tervana-tests
ctest --test-dir build-sanitize --output-on-failure -j2 -LE display

bash fuzz/run.sh 20
