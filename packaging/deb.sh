#!/usr/bin/env bash
# Builds the Debian package build-deb/tervana_<version>_amd64.deb, installing what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DTERVANA_TESTS=OFF -DTERVANA_BENCH=OFF
cmake --build build-deb -j2 --target tervana tervana-map assets packaging-docs
cd build-deb
cpack -G DEB
