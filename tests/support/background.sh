# Sourced by the shell tests that start processes in the background: a
# scratch directory $work and a list $pids, both gone when the test ends,
# wait_for, listens and free_loopback_ports. The test defines fail.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until file $1 holds a line matching $2 (at most $3 seconds, 15 by
# default).
wait_for() {
  for _ in $(seq $((${3:-15} * 20))); do
    grep -q "$2" "$1" 2> /dev/null && return
    sleep 0.05
  done
  fail "no \"$2\" in $1"
}

# Whether something listens on TCP port $1 of any local address (IPv4).
listens() { grep -q ":$(printf %04X "$1") 00000000:0000 0A" /proc/net/tcp; }

# Sets base to the first of $1 TCP ports that nobody listens on now (a test
# that starts servers on 127.0.0.1 picks its ports with it), below the
# range the system takes the local ports of outgoing connections from, so
# that no client of a test running beside it holds one.
free_loopback_ports() {
  local first_ephemeral room
  first_ephemeral=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2> /dev/null || echo 32768)
  room=$((first_ephemeral - 10000 - $1))
  ((room > 1000)) && base=$((10000 + RANDOM % room)) || base=$((20000 + RANDOM % 40000))
  local port
  for ((port = base; port < base + $1; port++)); do
    ! listens "$port" || fail "loopback port $port is taken; run again"
  done
}
