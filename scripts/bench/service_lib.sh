# Sourced by the scripts that run tessaly-dncd instances (fleet-demo.sh,
# bench-fleet.sh) after scripts/bench/lib.sh: a mosquitto broker on a free
# loopback port and machines, each a cncsim on a pseudo-terminal with a
# service in front of it, all in $work and stopped with the script.
[[ -x build/tessaly-dncd ]] || { scripts/install-deps.sh && scripts/build.sh build; }

service_prefix=${service_prefix:-plant1/dnc}
declare -F fail > /dev/null || fail() { echo "$*" >&2; exit 1; }

# Starts the broker; sets broker_port and broker_pid.
start_broker() {
  free_loopback_ports 1
  broker_port=$base
  mkdir -p "$work/broker"
  cat > "$work/broker/mosquitto.conf" << CONF
listener $broker_port 127.0.0.1
allow_anonymous true
persistence false
user $(id -un)
CONF
  /usr/sbin/mosquitto -c "$work/broker/mosquitto.conf" > "$work/broker/log" 2>&1 &
  broker_pid=$!
  pids+=("$broker_pid")
  for _ in $(seq 200); do listens "$broker_port" && return; sleep 0.05; done
  echo "mosquitto does not listen on $broker_port" >&2
  exit 1
}

# Machine $1 (press01, ...): its controller and its service in $work/$1;
# further arguments go to cncsim. Sets sim_started (the epoch seconds the
# controller started at, which its byte log counts from) and service_pid.
start_machine() {
  local name=$1 dir=$work/$1
  shift
  mkdir -p "$dir/work" "$dir/programs" "$dir/jobs" "$dir/store/programs"
  : > "$dir/sim.txt"
  sim_started=$(date +%s.%N)
  "$root/build/cncsim" --store "$dir/store" --log "$dir/sim.log" "$@" > "$dir/sim.txt" &
  pids+=($!)
  local port=
  for _ in $(seq 200); do
    port=$(sed -n 's/^cncsim: listening on //p' "$dir/sim.txt")
    [[ -n $port ]] && break
    sleep 0.05
  done
  echo "$sim_started" > "$dir/sim.started"
  cat > "$dir/machine.toml" << TOML
machine = "$name"
port = "$port"
work_dir = "$dir/work/"
program_dir = "$dir/programs/"
job_dir = "$dir/jobs/"
[mqtt]
url = "mqtt://127.0.0.1:$broker_port"
prefix = "$service_prefix"
TOML
  "$root/build/tessaly-dncd" --config "$dir/machine.toml" 2> "$dir/service.log" &
  service_pid=$!
  pids+=("$service_pid")
}

# Publishes command $2 (JSON) to machine $1.
send_command() {
  mosquitto_pub -p "$broker_port" -q 1 -t "$service_prefix/$1/cmd" -m "$2"
}

# Waits until file $1 holds $2 lines that match $3 (at most $4 seconds).
wait_count() {
  for _ in $(seq $((${4:-60} * 20))); do
    (($(grep -c "$3" "$1" 2> /dev/null || true) >= $2)) && return
    sleep 0.05
  done
  echo "only $(grep -c "$3" "$1" || true) of $2 \"$3\" in $1" >&2
  exit 1
}
