#!/usr/bin/env bash
# Runs 10,000 transfers against the simulator with faults drawn from a seed
# (SEED, default 2026; OPERATIONS, default 10000) and prints the faults met
# and whether every invariant held. A broken invariant prints the
# operation and how to replay it. Builds first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/tessaly-soak ]] || { scripts/install-deps.sh && scripts/build.sh build; }
build/tessaly-soak --seed "${SEED:-2026}" --operations "${OPERATIONS:-10000}"
