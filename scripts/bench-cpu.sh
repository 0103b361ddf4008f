#!/usr/bin/env bash
# Shows what a transfer costs the processor: runs the demo (whose transfers
# wait on the line and the clock instead of polling) and prints the CPU time
# it used against the time it took. Builds first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/tessaly-dnc ] || { scripts/install-deps.sh && scripts/build.sh build; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
TIMEFORMAT='wall %R s, cpu %U s user + %S s system'
{ time "$OLDPWD/build/tessaly-dnc" --demo > demo.log; } 2> timing.txt
cat timing.txt
awk '{ printf "cpu share: %.1f%% of one core\n", 100 * ($5 + $9) / $2 }' timing.txt
