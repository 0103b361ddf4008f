#!/usr/bin/env bash
# Shows what the line trace costs a transfer: sends one large part program
# to the built-in simulator with and without --trace (time-outs and pauses
# shortened, so that the line's speed counts) and prints the time and CPU
# time of each. Builds first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/tessaly-dnc ] || { scripts/install-deps.sh && scripts/build.sh build; }
host=$PWD/build/tessaly-dnc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir programs
awk 'BEGIN {
  printf "O0042 (BENCH)\r\n"
  for (i = 1; i <= 8000; i++) printf "N%d G01 X%d.500 Y%d.250\r\n", i * 10, i % 400, i % 97
  printf "M30\r\n"
}' > programs/O0042.NC
echo "program: $(stat -c %s programs/O0042.NC) bytes"
TIMEFORMAT='wall %R s, cpu %U s user + %S s system'
run() {
  local label=$1
  shift
  { time "$host" --simulate --sim "--memory 1000000" --time-scale 0.01 --program-dir programs/ \
      --extension NC "$@" \
      SendProgramAndSetup O0042 > run.log; } 2> timing.txt
  cmp -s programs/O0042.NC cnc-store/programs/O0042 || { cat run.log; echo "the send failed"; exit 1; }
  echo "$label $(cat timing.txt)"
}
for _ in 1 2 3; do
  run "without trace:"
  run "with trace:   " --trace trace.txt
done
echo "trace: $(stat -c %s trace.txt) bytes"
