#!/usr/bin/env bash
# Two machines from one PC, each sent its O1002 with setup data naming its
# own customer. In one working directory the second host is refused before
# it touches the line or the files, names the holder, and the first goes on
# unharmed; in two directories (--work-dir) both run at once and each
# controller gets its own setup data, byte for byte. A host killed with
# SIGKILL mid-send leaves the exchange under way in its trace, and its
# directory free for the next host.
set -euo pipefail
host=$1
source "$(dirname "$0")/../support/background.sh"
cleanup() {
  # Only hosts still running: a pid that ended may be another process's now.
  for pid in $(jobs -p); do kill -9 "$pid" 2> /dev/null || true; done
  [[ -n ${KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
  for log in *.log; do [[ -f $log ]] && { echo "== $log"; cat "$log"; }; done
  echo "FAIL: $*"
  exit 1
}

# machine NAME CUSTOMER: its program and setup data, and a working directory.
machine() {
  mkdir -p "$1/programs" "$1/work"
  { printf 'O1002 (%s)\r\n' "$2"; head -c 4000 < <(yes $'G01 X12.500 Y7.250\r'); } \
    > "$1/programs/O1002"
  "$host" --program-dir "$1/programs/" --answers "yes;customer=$2;save" EditSetup O1002 \
    > "$1.edit.log" 2>&1 || fail "no setup data for $1"
}

# start LOG NAME STORE WORK-DIR [OPTIONS...]: sends NAME's O1002 to a
# simulated controller keeping STORE, with the exchange files in WORK-DIR
# (none: the current directory), in the background; the host's pid in
# $started. Time-outs are shortened so that only the line's pace counts.
start() {
  local log=$1 name=$2 store=$3 dir=$4
  shift 4
  local where=()
  [[ -z $dir ]] || where=(--work-dir "$dir")
  "$host" --verbose --simulate --time-scale 0.1 --store "$store" --program-dir "$name/programs/" \
    "${where[@]}" "$@" SendProgramAndSetup O1002 > "$log" 2>&1 < /dev/null &
  started=$!
}

# send LOG NAME STORE WORK-DIR [OPTIONS...]: the same, waited for.
send() {
  start "$@"
  wait "$started"
}

# got_own_setup NAME STORE: STORE holds NAME's program and the setup data
# that NAME's controller got when sent alone.
got_own_setup() {
  cmp -s "$1/programs/O1002" "$2/programs/O1002" || fail "$2 holds another program than $1's"
  cmp -s "$1.alone/setup/S1002" "$2/setup/S1002" || fail "$2 holds other setup data than $1's"
}

machine m1 "FIRST CUSTOMER"
machine m2 "SECOND CUSTOMER"
# Each machine alone: the setup data its controller must get.
for m in m1 m2; do
  send "$m.alone.log" "$m" "$m.alone" "" || fail "$m alone did not send"
done
grep -q "FIRST CUSTOMER" m1.alone/setup/S1002 || fail "m1's setup data does not name its customer"
grep -q "SECOND CUSTOMER" m2.alone/setup/S1002 || fail "m2's setup data does not name its customer"
if cmp -s m1.alone/setup/S1002 m2.alone/setup/S1002; then fail "both setups are the same"; fi

# One directory, both hosts started from it: the second is refused while
# the first sends (the simulated controller takes its bytes at 19200 baud,
# so the send lasts).
mkdir shared
cd shared
start "$work/first.log" "$work/m1" "$work/first.store" "" --sim "--pace-in 19200"
first=$started
wait_for "$work/first.log" 'Block: '
[[ $(tr -d ' \n' < TESSALY.LCK) == "$first" ]] || fail "the lock file does not name $first"
second=0
send "$work/second.log" "$work/m2" "$work/second.store" "" || second=$?
cd "$work"
[[ $second == 1 ]] || fail "the second host in one directory exited with $second, not 1"
grep -q "held by process $first " second.log || fail "the refusal does not name process $first"
grep -q "give each machine a directory of its own" second.log || fail "no advice given"
[[ -z $(find second.store -type f) ]] || fail "the second host sent something: $(find second.store -type f)"
status=0
wait "$first" || status=$?
[[ $status == 0 ]] || fail "the first host exited with $status"
got_own_setup m1 first.store

# Two directories: both at once, each controller with its own setup data.
start one.log m1 one.store m1/work --sim "--pace-in 19200"
one=$started
start two.log m2 two.store m2/work --sim "--answer-delay 230 --pace-in 19200"
two=$started
wait_for one.log 'Block: '
kill -0 "$two" 2> /dev/null || fail "the second machine's host ended before the first sent"
for pid in "$one" "$two"; do wait "$pid" || fail "a host in its own directory failed"; done
got_own_setup m1 one.store
got_own_setup m2 two.store

# Killed mid-send: the trace holds the exchange under way, up to its last
# second, and the directory is free again.
start killed.log m1 killed.store m1/work --trace trace.txt --sim "--pace-in 9600"
killed=$started
wait_for killed.log 'Block: 3'
sleep 1.2
kill -9 "$killed"
{ wait "$killed"; } 2> /dev/null || true
grep -q "^# opened .* 9600 baud 8N2$" trace.txt || fail "the trace does not tell the open"
grep -q "^# exchange of SendProgramAndSetup$" trace.txt || fail "the exchange is not named"
grep -q "PC>CNC <STX> O1002 <SP> (FIRST" trace.txt || fail "the exchange under way was lost"
send after.log m1 after.store m1/work || fail "the killed host left its directory held"
echo "tessaly-dnc: one working directory per machine, and the trace of a killed host, passed"
