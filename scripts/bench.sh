#!/usr/bin/env bash
# What a transfer costs on a paced line: tessaly-dnc, and tessaly-dncd behind
# a mosquitto broker, send and receive a program through build/tessaly-line
# (a cable of the given speed between two pseudo-terminals) with cncsim at
# the far end, and ZMODEM (lrzsz's sz and rz) crosses the same cable with the
# same file. Prints a table per speed, then the host's peak memory for a
# small and a large program on an unpaced pseudo-terminal.
#
#   scripts/bench.sh                     1 MB at 9600 and 115200 baud
#   BENCH_KB_9600=256 scripts/bench.sh   a smaller program at 9600 (1 MB takes ~18 min)
#   BENCH_BAUDS="115200"                 the speeds (empty: none)
#   BENCH_RSS_MB="1 100"                 the program sizes of the memory check (empty: none)
#   BENCH_CASES="send receive zmodem"    the rows (one each: runs side by side); also
#                                        service-send and service-receive (tessaly-dncd)
#   BENCH_STRACE=1                       each tessaly row once more under strace -c -f:
#                                        the system calls per block
#   BENCH_BEFORE=DIR                     each tessaly row also with DIR's build (another
#                                        checkout, built), right after this one's
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/bench/lib.sh
before=${BENCH_BEFORE:-}
strace_on=${BENCH_STRACE:-0}
[[ $strace_on == 0 ]] || command -v strace > /dev/null || { echo "strace is not installed" >&2; exit 2; }

cpu() { awk '{ printf "%.3f", $2 + $3 }' "$1"; }
wall() { awk '{ print $1 }' "$1"; }
now() { date +%s.%N; }

# Headers and 512-byte data blocks of a program of $1 KB and its setup data.
blocks_of() { echo $((($1 * 1024 + 511) / 512 + 2)); }

# The cable and the controller for one row, in the current directory; sets
# host_port and peer_pid, and first (where the row's processes start in pids).
start_cable() {
  local baud=$1 kb=$2
  first=${#pids[@]}
  "$root/build/tessaly-line" "$baud" > line.out &
  pids+=($!)
  "$root/build/cncsim" --store store --device "$(path_from line.out peer)" --block-size 512 \
    --memory "$(memory_for "$kb")" > sim.out &
  peer_pid=$!
  pids+=($peer_pid)
  sleep 0.5
  host_port=$(path_from line.out host)
}

# The program for a row going `way`, in programs/ (a send) or the
# controller's store (a receive).
place_program() {
  local way=$1 kb=$2
  mkdir -p programs store/programs
  if [[ $way == *send ]]; then
    make_program programs/O0001 "$kb"
  else
    make_program store/programs/O0001 "$kb"
  fi
}

check_files() {
  cmp -s programs/O0001 store/programs/O0001 || { echo "$1: the files differ"; exit 1; }
}

# One row, in DIR: `run` (tessaly_run or service_run) once as it is and,
# with BENCH_STRACE, once more under strace -c -f for its system calls.
#   measured_case RUN DIR BAUD KB WAY ROOT LABEL
measured_case() {
  local run=$1 dir=$2 baud=$3 kb=$4 way=$5 from=$6 label=$7
  local calls=-
  mkdir -p "$dir"
  cd "$dir"
  "$run" "$baud" "$kb" "$way" "$from" ""
  cpu_of "$peer_pid" > sim.time
  stop_from "$first"
  if [[ $strace_on != 0 ]]; then
    mkdir -p traced
    cd traced
    "$run" "$baud" "$kb" "$way" "$from" strace
    stop_from "$first"
    calls=$(calls_per_block strace.out "$kb")
    cd ..
  fi
  row "$label" "$baud" host.time sim.time line.out "$calls"
  cd "$work"
}

# The system calls per block counted in strace -c output $1, for a program
# of $2 KB.
calls_per_block() {
  awk -v b="$(blocks_of "$2")" '$NF == "total" { printf "%.2f", $4 / b }' "$1"
}

# tessaly-dnc from the checkout at `from` against cncsim over the cable, in
# the current directory; with `strace`, under it.
#   tessaly_run BAUD KB send|receive FROM [strace]
tessaly_run() {
  local baud=$1 kb=$2 way=$3 from=$4 tracer=$5
  place_program "$way" "$kb"
  start_cable "$baud" "$kb"
  local args=(SendProgramAndSetup O0001) traced=()
  [[ $way == send ]] || args=(--answers "select=O0001" ReceiveProgramAndSetup)
  [[ -z $tracer ]] || traced=(strace -c -f -o strace.out)
  /usr/bin/time -f '%e %U %S %M' -o host.time "${traced[@]}" "$from/build/tessaly-dnc" \
    --port "$host_port" --program-dir programs/ "${args[@]}" < /dev/null > host.log 2>&1
  check_files "$way $baud"
}

# tessaly-dncd from the checkout at `from` behind the broker, commanded
# through it, in the current directory: the command's wall time and the
# service's CPU meanwhile; with `strace`, traced while its command runs.
#   service_run BAUD KB service-send|service-receive FROM [strace]
service_run() {
  local baud=$1 kb=$2 way=$3 from=$4 tracer=$5
  place_program "${way#service-}" "$kb"
  mkdir -p service-work
  start_cable "$baud" "$kb"
  local machine=bench$((++machines))
  cat > machine.toml << TOML
machine = "$machine"
port = "$host_port"
work_dir = "$PWD/service-work/"
program_dir = "$PWD/programs/"
job_dir = "$PWD/"
# The program's file is O0001, as tessaly-dnc sends it, not O0001.NC.
extension = ""
[mqtt]
url = "mqtt://127.0.0.1:$broker_port"
prefix = "$service_prefix"
TOML
  "$from/build/tessaly-dncd" --config machine.toml 2> service.log &
  local service=$!
  pids+=($service)
  local tries
  for ((tries = 0; tries < 30; tries++)); do
    mosquitto_sub -p "$broker_port" -t "$service_prefix/$machine/state" -C 1 -W 2 2> /dev/null |
      grep -q '"link":"idle"' && break
  done
  ((tries < 30)) || { echo "$way: the service did not come up: $(cat service.log)"; exit 1; }
  local command='{"id":"b1","op":"SendProgramAndSetup","program":"O0001"}'
  [[ $way == service-send ]] ||
    command='{"id":"b1","op":"ReceiveProgramAndSetup","programs":["O0001"],"replace":true}'
  local tracer_pid=
  if [[ -n $tracer ]]; then
    strace -c -f -p "$service" -o strace.out 2> /dev/null &
    tracer_pid=$!
    sleep 1
  fi
  local cpu_before start
  cpu_before=$(threads_cpu "$service")
  start=$(now)
  mosquitto_rr -p "$broker_port" -q 1 -t "$service_prefix/$machine/cmd" \
    -e "$service_prefix/$machine/result" -W 900 -m "$command" > result.json
  awk -v s="$start" -v e="$(now)" -v b="$cpu_before" -v a="$(threads_cpu "$service")" \
    'BEGIN { printf "%.2f %.6f 0 0\n", e - s, a - b }' > host.time
  if [[ -n $tracer_pid ]]; then
    kill -INT "$tracer_pid"
    wait "$tracer_pid" || true
  fi
  grep -q '"outcome": *"completed"' result.json || { echo "$way: $(cat result.json)"; exit 1; }
  check_files "$way $baud"
}

# One row: sz on the host's end, rz at the far end.
zmodem_case() {
  local dir=$1 baud=$2 kb=$3
  mkdir -p "$dir/received"
  cd "$dir"
  make_program O0001 "$kb"
  local first=${#pids[@]}
  "$root/build/tessaly-line" "$baud" > line.out &
  pids+=($!)
  local peer host
  peer=$(path_from line.out peer)
  host=$(path_from line.out host)
  (cd received && /usr/bin/time -f '%e %U %S %M' -o ../sim.time rz -q -y < "$peer" > "$peer") &
  local rz=$!
  /usr/bin/time -f '%e %U %S %M' -o host.time sz -q O0001 < "$host" > "$host" 2> sz.log
  wait "$rz" || true
  cmp -s O0001 received/O0001 || { echo "zmodem $baud: the file differs"; exit 1; }
  stop_from "$first"
  row "zmodem sz>rz" "$baud" host.time sim.time line.out -
  cd "$work"
}

header() {
  printf '| %-24s | %6s | %7s | %8s | %8s | %8s | %8s | %8s | %8s | %10s | %9s |\n' \
    case baud KB "wall s" "host cpu" "peer cpu" "cpu/wall" "p50 ms" "p99 ms" efficiency "calls/blk"
  printf '|%s|\n' "--------------------------|--------|---------|----------|----------|----------|----------|----------|----------|------------|-----------"
}

# Wall and CPU from /usr/bin/time, turnaround and line use from the cable.
# Efficiency: the wire time of every byte both ways (the stop-and-wait limit:
# the line never idle) over the time the line was in use.
row() {
  local name=$1 baud=$2 host=$3 peer=$4 line=$5 calls=$6
  local kb=$((($(value "$line" to-peer) + $(value "$line" to-host)) / 1024))
  printf '| %-24s | %6s | %7s | %8s | %8s | %8s | %7.3f%% | %8.3f | %8.3f | %9.2f%% | %9s |\n' \
    "$name" "$baud" "$kb" "$(wall "$host")" "$(cpu "$host")" "$(cpu "$peer")" \
    "$(awk -v c="$(cpu "$host")" -v w="$(wall "$host")" 'BEGIN { print 100 * c / w }')" \
    "$(awk -v v="$(value "$line" p50-us)" 'BEGIN { print v / 1000 }')" \
    "$(awk -v v="$(value "$line" p99-us)" 'BEGIN { print v / 1000 }')" \
    "$(awk -v w="$(value "$line" wire-ms)" -v a="$(value "$line" active-ms)" \
      'BEGIN { print 100 * w / a }')" "$calls" | tee -a "$work/rows"
  echo "$name $baud $(wall "$host") $(cpu "$host")" >> "$work/ratios"
}

ratios() {
  local baud=$1
  awk -v b="$baud" '$(NF-2) == b { wall[$1 " " $2] = $(NF-1); cpu[$1 " " $2] = $NF }
    END {
      z = "zmodem sz>rz"
      for (k in wall) if (k != z && wall[z] > 0) {
        printf "%s at %s: %.2f x the wall time of ZMODEM", k, b, wall[k] / wall[z]
        if (cpu[z] > 0) printf ", %.0f x the CPU time of sz", cpu[k] / cpu[z]
        else printf " (sz used too little CPU to compare)"
        printf "\n"
      }
    }' "$work/ratios"
}

# Peak memory of the host for a program of $1 MB, send and receive, on an
# unpaced pseudo-terminal.
rss_case() {
  local mb=$1 way
  for way in send receive; do
    local dir=$work/rss-$mb-$way
    mkdir -p "$dir/programs" "$dir/store/programs"
    cd "$dir"
    if [[ $way == send ]]; then
      make_program programs/O0001 $((mb * 1024))
    else
      make_program store/programs/O0001 $((mb * 1024))
    fi
    local first=${#pids[@]}
    "$root/build/cncsim" --store store --pty --block-size 512 \
      --memory "$(memory_for $((mb * 1024)))" > sim.out &
    pids+=($!)
    local port
    path_from sim.out cncsim: > /dev/null
    port=$(awk '/listening on/ { print $4 }' sim.out)
    local args=(SendProgramAndSetup O0001)
    [[ $way == send ]] || args=(--answers "select=O0001" ReceiveProgramAndSetup)
    /usr/bin/time -f '%e %M' -o host.time "$root/build/tessaly-dnc" --port "$port" \
      --program-dir programs/ "${args[@]}" < /dev/null > host.log 2>&1
    cmp -s programs/O0001 store/programs/O0001 || { echo "rss $mb $way: files differ"; exit 1; }
    stop_from "$first"
    printf '| %-8s | %6s MB | %8s | %10s KB |\n' "$way" "$mb" "$(awk '{print $1}' host.time)" \
      "$(awk '{print $2}' host.time)"
    cd "$work"
  done
}

# A row of `case` at `baud` from the checkout at `from`, labelled with `suffix`.
run_case() {
  local case=$1 baud=$2 kb=$3 from=$4 suffix=$5
  case $case in
    send | receive) measured_case tessaly_run "$work/$case-$baud$suffix" "$baud" "$kb" "$case" \
      "$from" "tessaly $case$suffix" ;;
    service-send | service-receive) measured_case service_run "$work/$case-$baud$suffix" "$baud" \
      "$kb" "$case" "$from" "dncd ${case#service-}$suffix" ;;
    zmodem) [[ -n $suffix ]] || zmodem_case "$work/zmodem-$baud" "$baud" "$kb" ;;
    *) echo "unknown case: $case" >&2; exit 2 ;;
  esac
}

cases=${BENCH_CASES-send receive zmodem}
machines=0
if [[ $cases == *service* ]]; then
  source scripts/bench/service_lib.sh
  start_broker
fi
cd "$work"
for baud in ${BENCH_BAUDS-9600 115200}; do
  kb=${BENCH_KB:-1024}
  [[ $baud != 9600 ]] || kb=${BENCH_KB_9600:-$kb}
  echo
  echo "paced line at $baud baud, a program of $kb KB:"
  header
  for case in $cases; do
    run_case "$case" "$baud" "$kb" "$root" ""
    [[ -z $before ]] || run_case "$case" "$baud" "$kb" "$before" ", before"
  done
  ratios "$baud"
done
[[ $strace_on == 0 ]] || echo "calls/blk: strace -c -f of a second run, every thread, over $(blocks_of "$kb") headers and data blocks"
[[ -n ${BENCH_RSS_MB-1 100} ]] || exit 0
echo
echo "peak memory of the host (unpaced pseudo-terminal):"
printf '| %-8s | %9s | %8s | %13s |\n' case program "wall s" "max RSS"
printf '|%s|\n' "----------|-----------|----------|---------------"
for mb in ${BENCH_RSS_MB-1 100}; do rss_case "$mb"; done
