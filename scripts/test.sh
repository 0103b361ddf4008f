#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: once as built, once with
# AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target briefly.
# JOBS=N runs at most N compilers, tests or fuzz targets at once (default: one
# per core, and every fuzz target together).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
scripts/install-deps.sh
scripts/build.sh build -DTESSALY_TESTS=ON  # demo.sh may have turned them off
(cd build && ctest --output-on-failure -j "$njobs")
scripts/build.sh build-asan -DTESSALY_SANITIZE=ON
(cd build-asan && UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$njobs")
# The fuzz targets, a couple of seconds each from their seeds, as a
# regression check (a third build, with clang and libFuzzer).
scripts/fuzz.sh 2
