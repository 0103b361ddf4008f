#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demo host against the built-in
# controller simulator. The demo works in build/: its files land in
# build/tessaly-demo/ and the library's exchange files in build/ itself.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DTESSALY_TESTS=OFF
cd build
./tessaly-dnc --demo
