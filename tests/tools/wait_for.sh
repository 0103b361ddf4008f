# Sourced by the shell tests that watch a process in the background; the
# test defines fail.

# Waits until file $1 holds a line matching $2 (at most 15 seconds).
wait_for() {
  for _ in $(seq 300); do
    grep -q "$2" "$1" 2> /dev/null && return
    sleep 0.05
  done
  fail "no \"$2\" in $1"
}
