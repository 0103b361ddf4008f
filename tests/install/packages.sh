# shellcheck shell=bash
# Sourced by the package tests with the build directory as $1: a scratch
# directory $work, failed checks counted by fail, and the Debian packages
# that CPack makes of the build in $debs/.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
debs=$work/debs
cpack -G DEB --config "$1/CPackConfig.cmake" -B "$debs" > "$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt"; echo "FAIL: cpack"; exit 1; }
