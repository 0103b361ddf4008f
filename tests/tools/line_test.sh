#!/usr/bin/env bash
# tessaly-dnc on real lines, each test starting and stopping its own cncsim
# and ser2net on 127.0.0.1: a port held by another program's UUCP lock, the
# line trace against the simulator's own byte log, and serial device servers
# (ser2net in front of cncsim's pseudo-terminal): a full send and receive,
# raw and with RFC 2217, and a server that goes away in a transfer.
set -euo pipefail
host=$1
cncsim=$2
trace_bytes=$3
source "$(dirname "$0")/../support/background.sh"
cd "$work"

fail() {
  [[ -f out.txt ]] && cat out.txt
  echo "FAIL: $*"
  exit 1
}

# Runs the host with the simulator's time-outs shortened; fails unless it
# exits with `want`.
run_host() {
  local want=$1
  shift
  local got=0
  "$host" --time-scale 0.1 "$@" > out.txt 2>&1 < /dev/null || got=$?
  [[ $got == "$want" ]] || fail "tessaly-dnc $* exited with $got, not $want"
}

# cncsim on a new pseudo-terminal, its store and byte log in DIR; sets
# sim_pid and sim_port.
start_cncsim() {
  local dir=$1
  shift
  mkdir -p "$dir/store"
  : > "$dir/sim.txt"  # the background job may open it after the first look
  "$cncsim" --store "$dir/store" --log "$dir/bytes.log" "$@" > "$dir/sim.txt" &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 200); do
    sim_port=$(sed -n 's/^cncsim: listening on //p' "$dir/sim.txt")
    [[ -n $sim_port ]] && return
    sleep 0.05
  done
  fail "cncsim did not start"
}

stop() {
  kill "$1"
  wait "$1" 2>/dev/null || true
}

# A part program of LINES lines that begins with its name.
write_program() {
  local path=$1 name=$2 lines=$3
  mkdir -p "$(dirname "$path")"
  awk -v name="$name" -v lines="$lines" 'BEGIN {
    printf "%s (BRACKET)\r\n", name
    for (i = 1; i <= lines; i++) printf "N%d G01 X%d.%03d Y%d.500\r\n", i * 10, i, i % 1000, i % 97
    printf "M30\r\n"
  }' > "$path"
}

# --- A port that another program holds, by its UUCP lock -------------------
start_cncsim locked
export TESSALY_LOCK_DIR=$work/locks
mkdir "$TESSALY_LOCK_DIR"
lock=$TESSALY_LOCK_DIR/LCK..$(echo "${sim_port#/dev/}" | tr / _)
printf '%10d\n' $$ > "$lock"
run_host 1 --port "$sim_port" ReceiveDirectory
grep -q "Invalid Communication Handle" out.txt || fail "the library's message was not shown"
grep -qF "tessaly-dnc: cannot open the port: $sim_port: held by process $$ (lock file $lock)" \
  out.txt || fail "the reason was not shown"
# The lock of a process that is gone is taken over, and goes with the port.
(exit 0) &
gone=$!
wait "$gone"
printf '%10d\n' "$gone" > "$lock"
run_host 0 --port "$sim_port" ReceiveDirectory
grep -q "fOpenComm(.*) = 1" out.txt || fail "the stale lock was not taken over"
[[ ! -e $lock ]] || fail "the lock file stayed after the port closed"
unset TESSALY_LOCK_DIR
stop "$sim_pid"

# --- The trace holds every byte that the simulator saw ---------------------
start_cncsim traced
write_program programs/O0042.NC O0042 40
run_host 0 --port "$sim_port" --program-dir programs/ --extension NC --trace trace.txt \
  SendProgramAndSetup O0042
stop "$sim_pid"  # which writes out its log
cmp -s programs/O0042.NC traced/store/programs/O0042 || fail "the traced send did not arrive"
awk -f "$trace_bytes" trace.txt > trace-bytes.txt || fail "the trace cannot be read back"
awk '{ print $2, toupper($3) }' traced/bytes.log > sim-bytes.txt
for direction in "PC>CNC" "CNC>PC"; do
  diff <(grep "^$direction" trace-bytes.txt) <(grep "^$direction" sim-bytes.txt) > /dev/null ||
    fail "the trace and the simulator's log differ in $direction"
done
[[ $(grep -c '^[0-9]' trace.txt) -gt 5 ]] || fail "the trace has hardly a line"
grep -q "^[0-9.]* PC>CNC <SOH> S N P <STX> O0042 <ETX> <BCC 0x" trace.txt ||
  fail "the header block is not in the trace as words"

# --- Serial device servers --------------------------------------------------
# One controller behind each of the server's ports, as on a shop floor.
start_cncsim raw
raw_port=$sim_port
start_cncsim rfc2217
rfc2217_port=$sim_port
# The slow controller sends one byte per 10 bit times at 1200 baud, so that
# the server can go away in the middle of its block.
write_program slow/store/programs/O0077 O0077 40
start_cncsim slow --pace 1200 --block-size 1020
slow_port=$sim_port

free_loopback_ports 3
raw=$base rfc2217=$((base + 1)) dropping=$((base + 2))
cat > ser2net.yaml <<YAML
connection: &raw
  accepter: tcp,127.0.0.1,$raw
  connector: serialdev,$raw_port,9600n81,local
connection: &rfc2217
  accepter: telnet(rfc2217),tcp,127.0.0.1,$rfc2217
  connector: serialdev,$rfc2217_port,9600n81,local
connection: &dropping
  accepter: tcp,127.0.0.1,$dropping
  connector: serialdev,$slow_port,9600n81,local
YAML
ser2net -n -d -c ser2net.yaml > ser2net.txt 2>&1 &
ser2net_pid=$!
pids+=("$ser2net_pid")
for _ in $(seq 200); do
  listens $raw && listens $rfc2217 && listens $dropping && break
  sleep 0.05
done
listens $dropping || fail "ser2net does not listen"

send_and_receive() {
  local port=$1 name=$2 store=$3/store
  shift 3
  write_program "programs/$name.NC" "$name" 300
  run_host 0 --port "$port" --program-dir programs/ --extension NC "$@" \
    SendProgramAndSetup "$name"
  cmp -s "programs/$name.NC" "$store/programs/$name" || fail "$port: the send did not arrive"
  run_host 0 --port "$port" --program-dir "received-$name/" --extension NC "$@" \
    --answers "select=$name" ReceiveProgramAndSetup
  cmp -s "programs/$name.NC" "received-$name/$name.NC" ||
    fail "$port: the program did not come back as sent"
}
mkdir received-O0011 received-O0012
send_and_receive "socket://127.0.0.1:$raw" O0011 raw
# (ser2net gives the device its settings back when the client leaves; the
# settings an open makes are checked while it lasts in test_network_serial.)
send_and_receive "rfc2217://127.0.0.1:$rfc2217" O0012 rfc2217 --line 8,4,0,1

# The server goes away in the middle of a received block: the exchange
# fails with its message, the port closes, and the host goes on to its end.
mkdir dropped
"$host" --time-scale 0.1 --port "socket://127.0.0.1:$dropping" --program-dir dropped/ \
  --extension NC --answers "select=O0077" ReceiveProgramAndSetup > out.txt 2>&1 < /dev/null &
host_pid=$!
pids+=("$host_pid")
for _ in $(seq 200); do
  grep -q "RECEIVING PART PROGRAM" out.txt && break
  sleep 0.05
done
sleep 0.5
kill -KILL "$ser2net_pid"
got=0
wait "$host_pid" || got=$?
[[ $got == 3 ]] || fail "the host exited with $got, not 3 (an error shown), after the server went away"
grep -q "! Link Fail" out.txt || fail "no link message after the server went away"
grep -q "! Data Not Received" out.txt || fail "no error 34 after the server went away"
grep -q "fCloseComm() = 1" out.txt || fail "the port was not closed"
echo "tessaly-dnc: locks, trace and serial device servers passed"
