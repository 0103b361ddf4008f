#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: once as built, once with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DTESSALY_TESTS=ON  # demo.sh may have turned them off
(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/build.sh build-asan -DTESSALY_SANITIZE=ON
(cd build-asan && UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)")
