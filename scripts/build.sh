#!/usr/bin/env bash
# Builds into build/ (or the directory given), passing further arguments to
# CMake's configure step; JOBS=N compiles N files at once (default: one per
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j "$njobs"
