#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demo host against the built-in
# controller simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DTESSALY_TESTS=OFF
build/tessaly-dnc --demo
