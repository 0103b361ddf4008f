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
# idle events and with none. Last, N service instances (tessaly-dncd, each
# before a cncsim that answers at once) behind one mosquitto broker: each
# machine is sent BENCH_FLEET_COMMANDS ReceiveDirectory commands one after
# another (mosquitto_rr: published, then its result awaited), all machines
# at once; the commands per second of the whole fleet, the time from a
# command's publication to the first byte its service put on the line (p50,
# p99; the client's connect to the broker included), the CPU of each
# instance while its commands ran, then the CPU and wake-ups per second of
# each instance holding its idle line.
#
#   scripts/bench-fleet.sh               N = 1, 8 and 32
#   scripts/bench-fleet.sh 4             N = 4 only
#   BENCH_FLEET_KB=256                   the size of each program
#   BENCH_FLEET_IDLE_S=30                how long the lines are held idle (0: not)
#   BENCH_FLEET_STRACE=0                 skip the system call count
#   BENCH_FLEET_COMMANDS=10              commands per service instance (0: no service rows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/bench/lib.sh
source scripts/bench/service_lib.sh

baud=115200
kb=${BENCH_FLEET_KB:-256}
idle_s=${BENCH_FLEET_IDLE_S:-30}
fleets=${1:-1 8 32}
strace_on=${BENCH_FLEET_STRACE:-1}
commands=${BENCH_FLEET_COMMANDS:-10}
service_idle_s=$((idle_s > 0 ? idle_s : 5))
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

# Processes $2... watched for $1 seconds: "CPU%-OF-ALL CPU%-EACH
# WAKES-PER-SECOND-MEAN WAKES-PER-SECOND-MAX".
idle_figures() {
  local seconds=$1 before=() i k=0 ticks
  shift
  ticks=$(getconf CLK_TCK)
  for i in "$@"; do before+=("$(counters_of "$i")"); done
  sleep "$seconds"
  for i in "$@"; do echo "${before[$((k++))]} $(counters_of "$i")"; done |
    awk -v s="$seconds" -v t="$ticks" '{ w = ($3 - $1) / s; cpu += ($4 - $2) / t; sum += w
      if (w > max) max = w } END { printf "%.3f%% %.3f%% %.2f %.2f\n", 100 * cpu / s,
      100 * cpu / s / NR, sum / NR, max }'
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
  local cpu _ mean worst
  read -r cpu _ mean worst < <(idle_figures "$idle_s" "${hosts[@]}")
  stop_from "$first"
  echo "$cpu $mean $worst"
}

# Machine $1's commands, one after another; each one's publication time
# (epoch seconds) goes to its directory's sent file.
drive_machine() {
  local machine=$1 k
  for ((k = 1; k <= commands; k++)); do
    date +%s.%N >> "$work/$machine/sent"
    mosquitto_rr -p "$broker_port" -q 1 -t "$service_prefix/$machine/cmd" \
      -e "$service_prefix/$machine/result" -W 60 \
      -m "{\"id\":\"$machine-$k\",\"op\":\"ReceiveDirectory\"}" > /dev/null
  done
}

# Milliseconds from each command's publication to the next byte the PC
# sent, from the controller's byte log (seconds since it started).
first_byte_ms() {
  local dir=$1
  awk -v start="$(cat "$dir/sim.started")" 'FNR == NR { sent[++n] = ($1 - start) * 1000; next }
    $2 == "PC>CNC" { t = $1 * 1000; while (i < n && sent[i + 1] <= t) { i++; printf "%.1f\n", t - sent[i] } }' \
    "$dir/sent" "$dir/sim.log"
}

# The CPU seconds of processes $@ so far, all together.
fleet_cpu() {
  local pid
  for pid in "$@"; do threads_cpu "$pid"; echo; done | sum
}

# N services: "COMMANDS-PER-S P50-MS P99-MS CPU-PER-LINE IDLE-CPU% WAKES-PER-S".
service_fleet() {
  local n=$1 first=${#pids[@]} machines=() services=() drivers=() i
  for ((i = 1; i <= n; i++)); do
    local machine=svc$n-$i
    start_machine "$machine" --answer-delay 0
    machines+=("$machine")
    services+=("$service_pid")
  done
  for machine in "${machines[@]}"; do
    until mosquitto_sub -p "$broker_port" -t "$service_prefix/$machine/state" -C 1 -W 2 2> /dev/null |
      grep -q '"link":"idle"'; do :; done
  done
  local start cpu_before
  start=$(now)
  cpu_before=$(fleet_cpu "${services[@]}")
  for machine in "${machines[@]}"; do drive_machine "$machine" & drivers+=($!); done
  for i in "${drivers[@]}"; do wait "$i"; done
  local wall cpu_line
  wall=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
  cpu_line=$(awk -v a="$(fleet_cpu "${services[@]}")" -v b="$cpu_before" -v n="$n" \
    'BEGIN { printf "%.4f", (a - b) / n }')
  local _ cpu wakes
  read -r _ cpu wakes _ < <(idle_figures "$service_idle_s" "${services[@]}")
  stop_from "$first"
  local latencies
  latencies=$(for machine in "${machines[@]}"; do first_byte_ms "$work/$machine"; done | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.1f %.1f", v[int(0.5 * (NR - 1)) + 1], v[int(0.99 * (NR - 1)) + 1] }')
  echo "$(awk -v c=$((n * commands)) -v w="$wall" 'BEGIN { printf "%.1f", c / w }') $latencies $cpu_line $cpu $wakes"
}

service_rows() {
  [[ $commands != 0 ]] || return 0
  start_broker
  echo
  echo "N service instances behind one broker, $commands ReceiveDirectory commands each, one at a"
  echo "time per machine, all machines at once; then each instance holding its idle line for $service_idle_s s:"
  printf '| %3s | %10s | %15s | %15s | %12s | %16s | %14s |\n' N "commands/s" "first byte p50" \
    "first byte p99" "cpu/line s" "idle cpu/instance" "idle wake-ups/s"
  printf '|%s|\n' "-----|------------|-----------------|-----------------|--------------|------------------|----------------"
  for n in $fleets; do
    read -r rate p50 p99 cpu_line cpu wakes < <(service_fleet "$n")
    printf '| %3s | %10s | %12s ms | %12s ms | %12s | %16s | %14s |\n' "$n" "$rate" "$p50" "$p99" \
      "$cpu_line" "$cpu" "$wakes"
  done
  echo "cpu/line: the CPU of each instance (every thread) while its commands ran"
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
service_rows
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
