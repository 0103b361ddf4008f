#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 300) each, starting from its
# seed corpus in tests/fuzz/corpus/NAME/, and prints the executions of each.
# A crash, a leak, a sanitizer report or a run over 5 seconds fails the
# target; its input is left in build-fuzz/findings/NAME/. Builds build-fuzz/
# with clang first. JOBS=N compiles N files at once (default: one per core)
# and runs N targets at once (default: all of them).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
seconds=${1:-300}
dir=${FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_TESTS=OFF \
  -DTESSALY_FUZZ=ON > /dev/null
cmake --build "$dir" -j "$njobs" > /dev/null
targets=("$dir"/fuzz/*_fuzzer)
# libFuzzer's time is wall time, so the targets run side by side: with all of
# them at once a run takes SECONDS, with JOBS=N about SECONDS times the
# number of targets over N.
parallel=${JOBS:+$njobs}
parallel=${parallel:-${#targets[@]}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_target() {
  local target=$1 name status=0
  name=$(basename "$target")
  local findings=$dir/findings/$name
  mkdir -p "$findings" "$work/$name"
  # New inputs go to a scratch corpus, so the checked-in seeds stay as they are.
  "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work/$name" "tests/fuzz/corpus/$name" > "$work/$name.log" 2>&1 ||
    status=$?
  echo "$status" > "$work/$name.status"
}
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  run_target "$target" &
done
wait
failed=0
printf '%-22s %12s %10s %s\n' target executions exec/s result
for target in "${targets[@]}"; do
  name=$(basename "$target")
  result=ok
  [[ $(cat "$work/$name.status" 2>/dev/null) == 0 ]] || result=FAILED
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
