#!/usr/bin/env bash
# Ctrl-C and SIGTERM during a transfer on a real pseudo-terminal: tessaly-dnc
# cancels the exchange (DLE EOT on the line), leaves no cut file and exits
# with 128 plus the signal's number. The line is a 115200-baud cable
# (tessaly-line) to cncsim, so the transfer of 60 KB is still under way when
# the signal comes.
set -euo pipefail
host=$1 cncsim=$2 line=$3
source "$(dirname "$0")/../support/background.sh"

fail() {
  for log in "$work"/*/host.log; do [[ -f $log ]] && cat "$log"; done
  echo "FAIL: $*"
  exit 1
}

# interrupt DIR SIGNAL WANTED-STATUS EXPORT-ARGS...
interrupt() {
  local dir=$1 signal=$2 want=$3
  shift 3
  cd "$dir"
  "$line" 115200 > line.out &
  pids+=($!)
  wait_for line.out '^peer '
  "$cncsim" --store store --device "$(awk '$1 == "peer" { print $2 }' line.out)" \
    --log sim.log > sim.out &
  local sim=$!
  pids+=($sim)
  wait_for sim.out listening
  # --verbose: a line for every block, to know that the program's transfer
  # is under way (a receive's directory, of one block, comes before it).
  "$host" --verbose --port "$(awk '$1 == "host" { print $2 }' line.out)" \
    --program-dir programs/ "$@" \
    < /dev/null > host.log 2>&1 &
  local dnc=$!
  wait_for host.log 'O0001 .*Block: '
  kill "-$signal" "$dnc"
  local got=0
  wait "$dnc" || got=$?
  [[ $got == "$want" ]] || fail "SIG$signal during $* ended with $got, not $want"
  # The cable carries what the host wrote last (a block takes 45 ms), then
  # the simulator writes its log on leaving.
  sleep 1
  kill "$sim"
  wait "$sim" || true
  # The last two bytes the PC wrote are DLE EOT.
  [[ $(grep ' PC>CNC ' sim.log | tail -n 2 | awk '{ print $3 }' | tr '\n' ' ') == "10 04 " ]] ||
    fail "SIG$signal during $*: no DLE EOT at the end of the line"
  cd "$work"
}

program() {
  printf 'O0001 (LONG)\r\n'
  head -c 60000 < <(yes $'G01 X123.456 Y78.901 F2000\r')
}

mkdir -p "$work/send/programs" "$work/send/store"
program > "$work/send/programs/O0001"
interrupt "$work/send" INT 130 SendProgramAndSetup O0001
[[ ! -e $work/send/store/programs/O0001 ]] || fail "the controller kept a cut program"

mkdir -p "$work/receive/programs" "$work/receive/store/programs"
program > "$work/receive/store/programs/O0001"
interrupt "$work/receive" TERM 143 --answers "select=O0001" ReceiveProgramAndSetup
[[ -z $(ls -A "$work/receive/programs") ]] || fail "a cut file was left: $(ls -A "$work/receive/programs")"
echo "tessaly-dnc: Ctrl-C during a send and SIGTERM during a receive passed"
