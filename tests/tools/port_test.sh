#!/usr/bin/env bash
# Why a port does not open, as tessaly-dnc says it on standard error: a
# missing device, a device the user may not use (run as a user without
# access; needs root to become one), a port another process holds. Then
# `doctor` on a healthy pseudo-terminal: "ok" lines and the line settings.
set -euo pipefail
source "$(dirname "$0")/run_checks.sh"
host=$1
sim=$2
source "$(dirname "$0")/../support/background.sh"
chmod 755 "$work"
cd "$work"

# A pseudo-terminal pair made by socat; the device of its second end is in $pty.
make_pty() {
  socat pty,raw,echo=0,link="$work/$1-a" pty,raw,echo=0,link="$work/$1-b" > /dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do [[ -e $work/$1-b ]] && break; sleep 0.1; done
  pty=$(readlink -f "$work/$1-b")
}

expect_refusal() {
  local name=$1 pattern=$2
  shift 2
  local got=0
  "$@" > out.txt 2> err.txt < /dev/null || got=$?
  [[ $got == 1 ]] || fail "$name: exit status $got, not 1"
  grep -q "cannot open the port" err.txt || fail "$name: no word that the port did not open"
  grep -q -- "$pattern" err.txt || fail "$name: standard error lacks \"$pattern\""
}

expect_refusal "missing device" "$work/none: no such device; check the cable" \
  "$host" --port "$work/none" ReceiveDirectory

make_pty held
held=$pty
"$sim" --device "$held" --store store > sim.txt 2>&1 &
sim_pid=$!
pids+=("$sim_pid")
for _ in $(seq 300); do grep -q listening sim.txt && break; sleep 0.1; done
expect_refusal "held port" "held by process $sim_pid (cncsim); close that program" \
  "$host" --port "$held" ReceiveDirectory

if [[ $(id -u) != 0 ]]; then
  echo "skipped: a device without permission needs root, to run the host as a user without access"
elif ! getent group dialout > /dev/null || ! command -v setpriv > /dev/null; then
  echo "skipped: a device without permission needs the group dialout and setpriv"
elif ! setpriv --reuid=nobody --regid=nogroup --clear-groups "$host" --version > /dev/null 2>&1; then
  # A checkout in a directory only its owner may enter (mktemp -d) keeps
  # nobody from the host and its library.
  echo "skipped: a device without permission needs a build that the user nobody can run"
else
  make_pty denied
  denied=$pty
  chgrp dialout "$denied"
  chmod 660 "$denied"
  # nobody, in no group: the device's group is the one to join.
  expect_refusal "no permission" \
    "who is not in group dialout; join the group: sudo usermod -aG dialout nobody" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$host" --port "$denied" ReceiveDirectory
fi

make_pty healthy
healthy=$pty
got=0
"$host" doctor "$healthy" > out.txt 2> err.txt < /dev/null || got=$?
[[ $got == 0 ]] || fail "doctor on a healthy pty: exit status $got"
grep -q "^ok .* may read and write $healthy" out.txt || fail "doctor: no ok line for the access"
grep -q "^ok .*no lock file" out.txt || fail "doctor: no ok line for the lock"
grep -q "^ok .*fOpenComm opened $healthy: 9600 baud, 8 data bits, no parity, 2 stop bits" out.txt ||
  fail "doctor: the line settings are not shown"
grep -q "^PROBLEM" out.txt && fail "doctor found a problem on a healthy pty"

finish "tessaly-dnc: port reasons and doctor passed"
