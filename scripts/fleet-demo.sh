#!/usr/bin/env bash
# A fleet on this machine: Debian's mosquitto on a loopback port, N
# simulated controllers (cncsim) and N services (tessaly-dncd, started
# directly, without systemd). Each machine gets a program over MQTT and is
# asked for its directory; every result and the retained states and
# directories are printed, then the services stop (SIGTERM) and their last
# states are printed too. The web console (tessaly-dnc-web) runs beside them
# with a login of its own, and its address is printed; from a terminal the
# fleet waits for Enter before it stops, so that the page can be looked at.
#
#   scripts/fleet-demo.sh        4 machines
#   scripts/fleet-demo.sh 12     12 machines
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/bench/lib.sh
source scripts/bench/service_lib.sh

n=${1:-4}
machines=()
for ((i = 1; i <= n; i++)); do machines+=("$(printf 'press%02d' "$i")"); done

start_broker
echo "mosquitto on 127.0.0.1:$broker_port; $n machines under $service_prefix/"
mosquitto_sub -p "$broker_port" -v -t "$service_prefix/+/result" > "$work/results.txt" &
pids+=($!)
services=()
for machine in "${machines[@]}"; do
  start_machine "$machine"
  services+=("$service_pid")
done
# Each service publishes its state once its line is open.
for machine in "${machines[@]}"; do
  for _ in $(seq 200); do
    [[ -n $(mosquitto_sub -p "$broker_port" -t "$service_prefix/$machine/state" -C 1 -W 1 2> /dev/null |
      grep '"link":"idle"') ]] && break
  done
done

# The console on the next free port, with a programmer's login.
if [[ -x build/tessaly-dnc-web ]]; then
  free_loopback_ports 1
  console_port=$base
  cat > "$work/web.toml" << TOML
[http]
listen = "127.0.0.1:$console_port"
[mqtt]
url = "mqtt://127.0.0.1:$broker_port"
prefix = "$service_prefix"
[archive]
path = "$work/archive.sqlite"
[users]
file = "$work/web-users.toml"
TOML
  echo demo-password | build/tessaly-dnc-web --config "$work/web.toml" user add demo --role programmer
  build/tessaly-dnc-web --config "$work/web.toml" --static web 2> "$work/web.log" &
  pids+=($!)
  for _ in $(seq 200); do listens "$console_port" && break; sleep 0.05; done
  echo "web console on http://127.0.0.1:$console_port/ (user demo, password demo-password)"
fi

for machine in "${machines[@]}"; do
  text="O1001 ($machine)\r\nG90 G01 X100. Y50. F2000\r\nM30\r\n"
  send_command "$machine" "{\"id\":\"$machine-send\",\"op\":\"SendProgramAndSetup\",\"program\":\"O1001\",\"text\":\"$text\"}"
  send_command "$machine" "{\"id\":\"$machine-dir\",\"op\":\"ReceiveDirectory\"}"
done
wait_count "$work/results.txt" $((2 * n)) result 120

echo
echo "== results"
cut -d' ' -f2- "$work/results.txt" | jq -c .
echo
echo "== retained directories"
mosquitto_sub -p "$broker_port" -v -t "$service_prefix/+/directory" -C "$n" -W 5 | sort
echo
echo "== retained states"
mosquitto_sub -p "$broker_port" -v -t "$service_prefix/+/state" -C "$n" -W 5 | sort
echo
echo "== tessaly-dnc remote and journal, as a script on the MES's PC drives ${machines[0]}"
status=0
build/tessaly-dnc remote --broker "mqtt://127.0.0.1:$broker_port" --prefix "$service_prefix" \
  --machine "${machines[0]}" ReceiveDirectory || status=$?
echo "exit status $status"
build/tessaly-dnc journal --work-dir "$work/${machines[0]}/work/"
if [[ -n ${console_port:-} ]]; then
  echo
  echo "== the console's history of ${machines[0]} (GET /api/history)"
  curl -s -c "$work/cookies" -H 'Content-Type: application/json' \
    -d '{"user":"demo","password":"demo-password"}' "http://127.0.0.1:$console_port/api/login" > /dev/null
  curl -s -b "$work/cookies" "http://127.0.0.1:$console_port/api/history?machine=${machines[0]}" | jq -c '.results[] | [.id, .op, .outcome]'
  if [[ -t 0 ]]; then
    read -rp "the fleet and the console run on: press Enter to stop them " _
  fi
fi
for pid in "${services[@]}"; do kill -TERM "$pid"; done
for pid in "${services[@]}"; do wait "$pid"; done
echo
echo "== retained states after SIGTERM"
mosquitto_sub -p "$broker_port" -v -t "$service_prefix/+/state" -C "$n" -W 5 | sort
for machine in "${machines[@]}"; do
  cmp -s "$work/$machine/programs/O1001.NC" "$work/$machine/store/programs/O1001" ||
    { echo "$machine: the controller's O1001 differs from the program sent"; exit 1; }
done
echo
echo "every controller holds its O1001 byte for byte"
