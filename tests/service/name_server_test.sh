#!/usr/bin/env bash
# tessaly-dncd sending a program while its broker is gone and the broker's
# host name cannot be resolved: the name server the daemon asks reads every
# query and never answers. The daemon runs in a mount namespace of its own
# with the test's resolv.conf, hosts and nsswitch.conf in place of the
# system's; the broker's name is in that hosts file until the send is under
# way, then taken out (with the broker stopped), so that every attempt to
# reach the broker asks the silent name server. Nothing of it may hold the
# line: no pause on the line (the simulator's log of every byte) and none in
# the watchdog's feeding beyond what they have with the broker there. Needs
# root for the namespace (skipped otherwise).
set -euo pipefail
dncd=$1 cncsim=$2
source "$(dirname "$0")/../support/background.sh"
source "$(dirname "$0")/broker.sh"
cd "$work"
fail() {
  echo "FAIL: $*"
  [[ -f daemon.err ]] && { echo "--- the daemon's log"; tail -n 20 daemon.err; }
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
((EUID == 0)) || skip "a mount namespace of its own needs root"
unshare -m true 2> /dev/null || skip "unshare -m is not allowed here"
for file in /etc/resolv.conf /etc/hosts /etc/nsswitch.conf; do
  [[ -f $file ]] || skip "no $file to stand in for"
done
for tool in jq socat; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done

# The longest pause in seconds between two successive times (the first
# field of each line) of file $1 from line $2 on.
longest_pause() {
  tail -n +"$2" "$1" | sort -n | awk 'NR > 1 && $1 - last > most { most = $1 - last } { last = $1 } END { printf "%.3f\n", most }'
}
# Whether pause $1 (seconds) is shorter than $2.
shorter() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

free_loopback_ports 1
broker_port=$base
topic=plant1/dnc/press07
broker_name=dnc-broker.test

cat > broker.conf << CONF
listener $broker_port 127.0.0.1
allow_anonymous true
persistence true
persistence_location $work/
CONF
start_broker "$broker_port" < broker.conf
mosquitto_sub -p "$broker_port" -c -i test-listener -q 1 -v -t "$topic/state" -t "$topic/result" > sub.txt &
pids+=($!)

# The silent name server: an address of its own on the loopback network.
name_server=127.53.$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))
socat -u "UDP4-RECV:53,bind=$name_server" OPEN:queries.bin,creat &
pids+=($!)
printf 'nameserver %s\noptions timeout:5 attempts:1\n' "$name_server" > resolv.conf
printf 'hosts: files dns\n' > nsswitch.conf
with_broker() { printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$broker_name" > hosts; }
without_broker() { printf '127.0.0.1 localhost\n' > hosts; }
with_broker

"$cncsim" --store store --log sim.log --pace-in 9600 > sim.txt &
pids+=($!)
for _ in $(seq 200); do
  sim_port=$(sed -n 's/^cncsim: listening on //p' sim.txt)
  [[ -n $sim_port ]] && break
  sleep 0.05
done
[[ -n $sim_port ]] || fail "cncsim did not start"

mkdir -p work programs jobs store/programs
cat > press07.toml << TOML
machine = "press07"
port = "$sim_port"
work_dir = "$work/work/"
program_dir = "$work/programs/"
job_dir = "$work/jobs/"
extension = ""
[mqtt]
url = "mqtt://$broker_name:$broker_port"
prefix = "plant1/dnc"
TOML
# About 16 s on the line at 9600 baud.
{
  printf 'O0100 (LONG)\r\n'
  head -c $((16 * 1024)) < <(yes $'G01 X123.456 Y78.901 F2000\r')
} > programs/O0100

# systemd's side of sd_notify, each message with the time it came.
socat -u UNIX-RECVFROM:notify.sock,unlink-early,fork SYSTEM:'echo "$(date +%s.%N) $(cat)"' >> notify.txt 2> /dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -S notify.sock ]] && break; sleep 0.05; done
NOTIFY_SOCKET=$work/notify.sock WATCHDOG_USEC=2000000 unshare -m bash -c '
  mount --bind resolv.conf /etc/resolv.conf && mount --bind hosts /etc/hosts &&
    mount --bind nsswitch.conf /etc/nsswitch.conf && exec "$1" --config press07.toml --time-scale 0.05' \
  _ "$dncd" 2> daemon.err &
daemon_pid=$!
pids+=("$daemon_pid")
wait_for sub.txt "^$topic/state .*\"link\":\"idle\""

mosquitto_pub -p "$broker_port" -q 1 -t "$topic/cmd" -m '{"id":"c-long","op":"SendProgramAndSetup","program":"O0100"}'
wait_for sub.txt "^$topic/state .*\"link\":\"busy\""
wait_for sim.log " PC>CNC "
without_broker
kill "$broker_pid"
wait "$broker_pid" || true
for _ in $(seq 400); do [[ -s queries.bin ]] && break; sleep 0.05; done
[[ -s queries.bin ]] || fail "nobody asked the name server for the broker"
# The controller keeps the program once it has all of it.
for _ in $(seq 1200); do [[ -f store/programs/O0100 ]] && break; sleep 0.05; done
[[ -f store/programs/O0100 ]] || fail "the send did not end"
with_broker
start_broker "$broker_port" < broker.conf
wait_for sub.txt "^$topic/result {\"id\": \"c-long\"" 90
[[ $(grep "^$topic/result " sub.txt | cut -d' ' -f2- | jq -r .outcome) == completed ]] ||
  fail "c-long did not complete: $(grep "^$topic/result " sub.txt)"
cmp -s programs/O0100 store/programs/O0100 || fail "the controller does not hold the program whole"

line_pause=$(longest_pause sim.log "$(grep -n -m 1 ' PC>CNC ' sim.log | cut -d: -f1)")
shorter "$line_pause" 2.5 || fail "the line paused $line_pause s while the broker's name was looked up"
watchdog_pause=$(longest_pause <(grep ' WATCHDOG=1$' notify.txt) 1)
shorter "$watchdog_pause" 3 || fail "the watchdog went $watchdog_pause s without being fed"

grep -q "broker: $broker_name:$broker_port: Temporary failure in name resolution" daemon.err ||
  fail "the failed look-up was not logged"
kill -TERM "$daemon_pid"
wait "$daemon_pid" || fail "tessaly-dncd did not stop cleanly"
echo "tessaly-dncd: a send with the broker's name server silent (longest pause on the line $line_pause s, between watchdog messages $watchdog_pause s) passed"
