#!/usr/bin/env bash
# What many lines cost at once. For each N: N cables (build/tessaly-line at
# 115200 baud, a cncsim at the far end of each) and N tessaly-dnc hosts that
# each send a program and receive another, all at the same time. Prints the
# hosts' CPU against the wall time of the run, the CPU per line, the slowest
# line against its own limit (the wire time of every byte it carried), the
# p99 turnaround over all lines and the system calls per block (a second
# run of the same transfers under strace -c -f). Then N hosts on the public
# interface (scripts/bench/idle_host.c) hold their lines, waiting on the
# library for a controller that answers late, and their CPU and wake-ups
# (voluntary context switches) per second are printed, with the default
# idle events and with none.
#
#   scripts/bench-fleet.sh               N = 1, 8 and 32
#   scripts/bench-fleet.sh 4             N = 4 only
#   BENCH_FLEET_KB=256                   the size of each program
#   BENCH_FLEET_IDLE_S=30                how long the lines are held idle (0: not)
#   BENCH_FLEET_STRACE=0                 skip the system call count
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/bench/lib.sh

baud=115200
kb=${BENCH_FLEET_KB:-256}
idle_s=${BENCH_FLEET_IDLE_S:-30}
fleets=${1:-1 8 32}
strace_on=${BENCH_FLEET_STRACE:-1}
command -v strace > /dev/null || strace_on=0
# Headers and 512-byte data blocks of one line's two programs.
blocks_per_line=$((2 * ((kb * 1024 + 511) / 512 + 1)))

now() { date +%s.%N; }
sum() { awk '{ s += $1 } END { printf "%.3f", s }'; }

# Starts line $1's cable and controller in its directory; sets cable_pid.
#   start_line DIR [cncsim options...]
start_line() {
  local dir=$1
  shift
  "$root/build/tessaly-line" "$baud" "$dir/turnarounds" > "$dir/line.out" &
  pids+=($!)
  cable_pid=$!
  "$root/build/cncsim" --store "$dir/store" --device "$(path_from "$dir/line.out" peer)" \
    --block-size 512 --memory "$(memory_for $((2 * kb)))" "$@" > "$dir/sim.out" &
  pids+=($!)
}

# One line's host: the send, then the receive, each timed; with a tracer
# command in $2, under it.
run_host() {
  local dir=$1 tracer=$2
  local port
  port=$(path_from "$dir/line.out" host)
  cd "$dir"
  /usr/bin/time -f '%e %U %S' -o send.time $tracer${tracer:+ -o strace-send} \
    "$root/build/tessaly-dnc" --port "$port" --program-dir programs/ \
    SendProgramAndSetup O0001 < /dev/null > send.log 2>&1
  /usr/bin/time -f '%e %U %S' -o receive.time $tracer${tracer:+ -o strace-receive} \
    "$root/build/tessaly-dnc" --port "$port" --program-dir programs/ \
    --answers "select=O0002" ReceiveProgramAndSetup < /dev/null > receive.log 2>&1
  cmp -s programs/O0001 store/programs/O0001 || { echo "$dir: the sent program differs"; exit 1; }
  cmp -s programs/O0002 store/programs/O0002 || { echo "$dir: the received program differs"; exit 1; }
}

# N lines transferring at once, in $work/$2-N; prints the run's wall seconds.
#   run_fleet N NAME [TRACER]
run_fleet() {
  local n=$1 name=$2 tracer=${3:-}
  local first=${#pids[@]} hosts=() i
  for ((i = 1; i <= n; i++)); do
    local dir=$work/$name-$n/line-$i
    mkdir -p "$dir/programs" "$dir/store/programs"
    make_program "$dir/programs/O0001" "$kb"
    make_program "$dir/store/programs/O0002" "$kb"
    start_line "$dir"
  done
  sleep 0.5
  local start
  start=$(now)
  for ((i = 1; i <= n; i++)); do
    run_host "$work/$name-$n/line-$i" "$tracer" &
    hosts+=($!)
  done
  for i in "${hosts[@]}"; do wait "$i"; done
  awk -v s="$start" -v e="$(now)" 'BEGIN { printf "%.2f", e - s }'
  stop_from "$first"
}

fleet_header() {
  printf '| %3s | %6s | %9s | %8s | %9s | %8s | %9s | %9s | %10s | %8s | %9s |\n' \
    N "wall s" "host cpu" "cpu/wall" "cpu/line" "line %" "slowest s" "limit s" efficiency \
    "p99 ms" "calls/blk"
  printf '|%s|\n' "-----|--------|-----------|----------|-----------|----------|-----------|-----------|------------|----------|-----------"
}

# The row of a fleet of $1 lines that ran for $2 seconds, and the calls
# per block of its traced run ($3, "-" when none).
fleet_row() {
  local n=$1 wall=$2 calls=$3 dir=$work/fleet-$1
  local cpu slowest limit active
  cpu=$(cat "$dir"/line-*/{send,receive}.time | awk '{ print $2 + $3 }' | sum)
  # Each line's wall time (send and receive), its limit and the time its
  # cable was in use, the slowest first.
  read -r slowest limit active < <(for line in "$dir"/line-*; do
    echo "$(cat "$line"/{send,receive}.time | awk '{ print $1 }' | sum)" \
      "$(value "$line/line.out" wire-ms)" "$(value "$line/line.out" active-ms)"
  done | sort -rn | head -1)
  printf '| %3s | %6s | %9s | %7.3f%% | %9.3f | %7.3f%% | %9s | %9.2f | %9.2f%% | %8.3f | %9s |\n' \
    "$n" "$wall" "$cpu" "$(awk -v c="$cpu" -v w="$wall" 'BEGIN { print 100 * c / w }')" \
    "$(awk -v c="$cpu" -v n="$n" 'BEGIN { print c / n }')" \
    "$(awk -v c="$cpu" -v n="$n" -v w="$wall" 'BEGIN { print 100 * c / n / w }')" \
    "$slowest" "$(awk -v w="$limit" 'BEGIN { print w / 1000 }')" \
    "$(awk -v w="$limit" -v a="$active" 'BEGIN { print 100 * w / a }')" \
    "$(sort -n "$dir"/line-*/turnarounds | awk '{ v[NR] = $1 } END { i = int(0.99 * (NR - 1)) + 1; print v[i] / 1000 }')" \
    "$calls"
}

# System calls per block over the traced fleet of $1 lines.
calls_per_block() {
  local n=$1
  cat "$work/traced-$n"/line-*/strace-* | awk '$NF == "total" { print $4 }' | sum |
    awk -v b=$((n * blocks_per_line)) '{ printf "%.1f", $1 / b }'
}

# Voluntary context switches and CPU ticks of process $1: "SWITCHES TICKS".
counters_of() {
  echo "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status")" \
    "$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat")"
}

# N hosts with idle interval $2 holding their lines for idle_s seconds:
# prints "CPU% WAKES-PER-SECOND-MEAN WAKES-PER-SECOND-MAX".
idle_fleet() {
  local n=$1 idle_ms=$2
  local first=${#pids[@]} hosts=() i
  for ((i = 1; i <= n; i++)); do
    local dir=$work/idle-$idle_ms-$n/line-$i
    mkdir -p "$dir/store/programs"
    start_line "$dir" --answer-delay 9000
    (cd "$dir" && exec "$work/idle_host" "$(path_from line.out host)" $((idle_s + 10)) "$idle_ms" \
      > host.out 2> host.err) &
    pids+=($!)
    hosts+=($!)
  done
  sleep 3
  local before=() after=() ticks
  ticks=$(getconf CLK_TCK)
  for i in "${hosts[@]}"; do before+=("$(counters_of "$i")"); done
  sleep "$idle_s"
  for i in "${hosts[@]}"; do after+=("$(counters_of "$i")"); done
  stop_from "$first"
  for ((i = 0; i < n; i++)); do echo "${before[$i]} ${after[$i]}"; done |
    awk -v s="$idle_s" -v t="$ticks" '{ w = ($3 - $1) / s; cpu += ($4 - $2) / t; sum += w
      if (w > max) max = w } END { printf "%.3f%% %.2f %.2f\n", 100 * cpu / s, sum / NR, max }'
}

cc -O2 -Wall -I include scripts/bench/idle_host.c -o "$work/idle_host" -L build -ltessalydnc \
  -Wl,-rpath,"$root/build"

cd "$work"
echo "N lines at $baud baud, each host sending and receiving a program of $kb KB at once:"
fleet_header
for n in $fleets; do
  wall=$(run_fleet "$n" fleet)
  calls=-
  [[ $strace_on == 0 ]] || { run_fleet "$n" traced "strace -c -f" > /dev/null; calls=$(calls_per_block "$n"); }
  fleet_row "$n" "$wall" "$calls"
done
echo "host cpu: user + system of every host, s; cpu/wall: of one core; line %: one line's host"
echo "against the run's wall; slowest: the wall time of the slowest line's send and receive, its"
echo "limit the wire time of every byte it carried, its efficiency that limit over the time its"
echo "cable was in use (pauses of the protocol over 100 ms left out)"
if [[ $strace_on == 0 ]]; then
  echo "calls/blk: skipped (strace is not installed or BENCH_FLEET_STRACE=0)"
else
  echo "calls/blk: strace -c -f of a second run, over $blocks_per_line headers and data blocks a line"
fi
[[ $idle_s != 0 ]] || exit 0
echo
echo "N hosts holding their lines for $idle_s s, waiting on a controller that answers after 9 s:"
printf '| %3s | %-22s | %10s | %14s | %14s |\n' N "idle events" "cpu/wall" "wake-ups/s" "worst host"
printf '|%s|\n' "-----|------------------------|------------|----------------|----------------"
for n in $fleets; do
  for idle_ms in 10 0; do
    read -r cpu mean worst < <(idle_fleet "$n" "$idle_ms")
    label="every $idle_ms ms (default)"
    [[ $idle_ms != 0 ]] || label="none"
    printf '| %3s | %-22s | %10s | %14s | %14s |\n' "$n" "$label" "$cpu" "$mean" "$worst"
  done
done
