#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 300) each, starting from its
# seed corpus in tests/fuzz/corpus/NAME/, and prints the executions of each.
# A crash, a leak, a sanitizer report or a run over 5 seconds fails the
# target; its input is left in build-fuzz/findings/NAME/. Builds build-fuzz/
# with clang first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
dir=${FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_TESTS=OFF \
  -DTESSALY_FUZZ=ON > /dev/null
cmake --build "$dir" -j "${FUZZ_JOBS:-6}" > /dev/null
# Each target runs on its own (libFuzzer's time is wall time), all at once, so
# a run takes SECONDS and not SECONDS times the number of targets.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_target() {
  local target=$1 name
  name=$(basename "$target")
  local findings=$dir/findings/$name
  mkdir -p "$findings" "$work/$name"
  # New inputs go to a scratch corpus, so the checked-in seeds stay as they are.
  "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work/$name" "tests/fuzz/corpus/$name" > "$work/$name.log" 2>&1
}
pids=()
for target in "$dir"/fuzz/*_fuzzer; do
  run_target "$target" &
  pids+=("$!")
done
failed=0
printf '%-22s %12s %10s %s\n' target executions exec/s result
index=0
for target in "$dir"/fuzz/*_fuzzer; do
  name=$(basename "$target")
  result=ok
  wait "${pids[$index]}" || result=FAILED
  index=$((index + 1))
  log=$work/$name.log
  runs=$(awk '/stat::number_of_executed_units/ { print $NF }' "$log")
  rate=$(awk -v r="${runs:-0}" -v s="$seconds" 'BEGIN { printf "%d", r / s }')
  printf '%-22s %12s %10s %s\n' "$name" "${runs:-0}" "$rate" "$result"
  if [[ $result != ok ]]; then
    failed=1
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
  fi
done
exit $failed
