#!/usr/bin/env bash
# tessaly-dnc remote and the machine's retained state, against a real
# mosquitto on a free loopback port: a machine whose service never
# connected (no retained state) is said so and ends the wait early with
# status 6; one whose state is retained waits for its result the whole
# --timeout.
set -euo pipefail
source "$(dirname "$0")/run_checks.sh"
host=$1
source "$(dirname "$0")/../support/background.sh"
source "$(dirname "$0")/../service/broker.sh"
cd "$work"
touch out.txt err.txt

free_loopback_ports 1
port=$base
start_broker "$port" < <(printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port")
mosquitto_pub -h 127.0.0.1 -p "$port" -q 1 -r -t plant1/dnc/press07/state \
  -m '{"machine":"press07","link":"offline","command":null,"op":null,"reason":"","since":"2026-12-26T10:00:00Z"}'

# remote MACHINE TIMEOUT STATUS: runs a ReceiveDirectory as c-MACHINE on
# MACHINE, the remote exiting with STATUS.
remote() {
  local got=0
  "$host" remote --broker "mqtt://127.0.0.1:$port" --prefix plant1/dnc --machine "$1" \
    --id "c-$1" --timeout "$2" ReceiveDirectory > out.txt 2> err.txt < /dev/null || got=$?
  [[ $got == "$3" ]] || fail "$1: exit status $got, not $3"
  [[ $(cat out.txt) == "== $1: ReceiveDirectory sent as c-$1 to mqtt://127.0.0.1:$port" ]] ||
    fail "$1: the command was not said to be sent"
}

# The default --timeout is 600 s: this ends long before.
remote press99 600 6
[[ $(cat err.txt) == "tessaly-dnc remote: the broker holds no state of press99 under plant1/dnc (none came within 5 s): its service has never connected to this broker under this prefix, or the machine's name is wrong; c-press99 was sent, but no service takes it" ]] ||
  fail "no retained state: standard error"

# An offline machine with its state retained takes the command when its
# service is back: the remote waits for the result.
remote press07 7 6
[[ $(cat err.txt) == "tessaly-dnc remote: no result for c-press07 within 7 s; the command was sent and may still run" ]] ||
  fail "retained state: standard error"

finish "tessaly-dnc remote: a machine without retained state said early, one with it waited for, passed"
