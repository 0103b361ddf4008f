# Sourced by the shell tests that start processes in the background: a
# scratch directory $work and a list $pids, both gone when the test ends,
# and wait_for. The test defines fail.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until file $1 holds a line matching $2 (at most 15 seconds).
wait_for() {
  for _ in $(seq 300); do
    grep -q "$2" "$1" 2> /dev/null && return
    sleep 0.05
  done
  fail "no \"$2\" in $1"
}
