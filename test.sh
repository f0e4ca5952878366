#!/usr/bin/env bash
# Builds Tervana and runs every test: unit and pixel tests and the end-to-end runs under Xvfb;
# then again, under AddressSanitizer and UndefinedBehaviorSanitizer, every test of the game's
# own code, the long soak of the game loop among them (the tests labelled "display" stay out
# of that run: the system's graphics drivers they load leak by themselves); last, every
# differential fuzz target for 20 seconds (fuzz/run.sh runs them longer). In between, the
# Windows build (build-windows), its tests run under Wine beside the native build: the first
# run builds the libraries it needs (packaging/windows-deps.sh), later runs reuse them.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
# Each script has a build folder of its own (play.sh build-play, packaging/deb.sh build-deb).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTERVANA_TESTS=ON -DTERVANA_BENCH=ON
cmake --build build -j2
cp data/config.txt data/map.txt data/readme.txt build/run/
ctest --test-dir build --output-on-failure -j2

TERVANA_HOST_BUILD=$PWD/build bash packaging/windows.sh --tests
ctest --test-dir build-windows --output-on-failure -j2

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVANA_SANITIZE=ON -DTERVANA_BENCH=OFF
cmake --build build-sanitize -j2 --target tervana-tests
ctest --test-dir build-sanitize --output-on-failure -j2 -LE display

bash fuzz/run.sh 20
