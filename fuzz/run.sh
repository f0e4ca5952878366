#!/usr/bin/env bash
# Builds the differential fuzz targets in build-fuzz (clang-14, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 20), two at a time; any
# input that takes longer than 10 s counts as a hang. Every run starts from the seeds in
# fuzz/corpus, so a short run spends its time searching rather than replaying what earlier
# runs found. Inputs that find a fault are kept in build-fuzz/findings; once the fault is
# fixed, add them to fuzz/corpus/<target>/.
#   bash fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
source tools/deps.sh
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DTERVANA_FUZZ=ON -DTERVANA_FUZZ_SECONDS="$seconds"
cmake --build build-fuzz -j2
rm -rf build-fuzz/corpus/*/*
status=0
ctest --test-dir build-fuzz --output-on-failure -j2 || status=$?
# What each target did: inputs run, and how many a second.
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
     /^stat::number_of_executed_units:/ { runs[name] = $2 }
     /^stat::average_exec_per_sec:/ { rate[name] = $2 }
     END { for (n in runs) printf "%-16s %8d inputs, %5d a second\n", n, runs[n], rate[n] }' \
    build-fuzz/Testing/Temporary/LastTest.log | sort
exit $status
