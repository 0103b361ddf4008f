# Sourced by the service's shell tests after background.sh: start_broker
# runs Debian's mosquitto on 127.0.0.1:$1 with the configuration lines
# given on standard input besides its own, logging everything to
# $work/broker.log, and returns once it listens. Skips the test (status 77)
# without mosquitto.
[[ -x /usr/sbin/mosquitto ]] || { echo "skipped: no /usr/sbin/mosquitto"; exit 77; }
command -v mosquitto_sub > /dev/null || { echo "skipped: no mosquitto-clients"; exit 77; }

start_broker() {
  {
    echo "listener $1 127.0.0.1"
    cat
    echo "log_dest file $work/broker.log"
    echo "log_type all"
    # Started as root, mosquitto would become the user mosquitto, who
    # cannot write the test's directory.
    echo "user $(id -un)"
  } > "$work/mosquitto.conf"
  /usr/sbin/mosquitto -c "$work/mosquitto.conf" > /dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do listens "$1" && return; sleep 0.05; done
  fail "mosquitto does not listen on $1"
}
