# Sourced by the service's shell tests after background.sh: start_broker
# PORT... runs Debian's mosquitto with the configuration given on standard
# input (its listeners among it) and lines of its own, logging everything
# to $work/broker.log; it sets broker_pid and returns once every PORT
# listens. Skips the test (status 77) without mosquitto.
[[ -x /usr/sbin/mosquitto ]] || { echo "skipped: no /usr/sbin/mosquitto"; exit 77; }
command -v mosquitto_sub > /dev/null || { echo "skipped: no mosquitto-clients"; exit 77; }

start_broker() {
  {
    cat
    echo "log_dest file $work/broker.log"
    echo "log_type all"
    # Started as root, mosquitto would become the user mosquitto, who
    # cannot read the test's directory.
    echo "user $(id -un)"
  } > "$work/mosquitto.conf"
  /usr/sbin/mosquitto -c "$work/mosquitto.conf" > /dev/null 2>&1 &
  broker_pid=$!
  pids+=("$broker_pid")
  local port
  for port; do
    for _ in $(seq 100); do listens "$port" && continue 2; sleep 0.05; done
    fail "mosquitto does not listen on $port"
  done
}
