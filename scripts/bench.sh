#!/usr/bin/env bash
# What a transfer costs on a paced line: tessaly-dnc sends and receives a
# program through build/tessaly-line (a cable of the given speed between two
# pseudo-terminals) with cncsim at the far end, and ZMODEM (lrzsz's sz and
# rz) crosses the same cable with the same file. Prints a table per speed,
# then the host's peak memory for a small and a large program on an unpaced
# pseudo-terminal.
#
#   scripts/bench.sh                     1 MB at 9600 and 115200 baud
#   BENCH_KB_9600=256 scripts/bench.sh   a smaller program at 9600 (1 MB takes ~18 min)
#   BENCH_BAUDS="115200"                 the speeds (empty: none)
#   BENCH_RSS_MB="1 100"                 the program sizes of the memory check (empty: none)
#   BENCH_CASES="send receive zmodem"    the rows (one each: runs side by side)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/bench/lib.sh

cpu() { awk '{ printf "%.2f", $2 + $3 }' "$1"; }
wall() { awk '{ print $1 }' "$1"; }

# One row: tessaly-dnc against cncsim over the cable.
#   tessaly_case DIR BAUD KB send|receive
tessaly_case() {
  local dir=$1 baud=$2 kb=$3 way=$4
  mkdir -p "$dir/programs" "$dir/store/programs"
  cd "$dir"
  if [[ $way == send ]]; then
    make_program programs/O0001 "$kb"
  else
    make_program store/programs/O0001 "$kb"
  fi
  local first=${#pids[@]}
  "$root/build/tessaly-line" "$baud" > line.out &
  pids+=($!)
  "$root/build/cncsim" --store store --device "$(path_from line.out peer)" --block-size 512 \
    --memory "$(memory_for "$kb")" \
    > sim.out &
  local sim=$!
  pids+=($sim)
  sleep 0.5
  local host
  host=$(path_from line.out host)
  if [[ $way == send ]]; then
    /usr/bin/time -f '%e %U %S %M' -o host.time "$root/build/tessaly-dnc" --port "$host" \
      --program-dir programs/ SendProgramAndSetup O0001 < /dev/null > host.log 2>&1
    cmp -s programs/O0001 store/programs/O0001 || { echo "send $baud: the controller differs"; exit 1; }
  else
    /usr/bin/time -f '%e %U %S %M' -o host.time "$root/build/tessaly-dnc" --port "$host" \
      --program-dir programs/ --answers "select=O0001" ReceiveProgramAndSetup \
      < /dev/null > host.log 2>&1
    cmp -s programs/O0001 store/programs/O0001 || { echo "receive $baud: the file differs"; exit 1; }
  fi
  cpu_of "$sim" > sim.time
  stop_from "$first"
  row "tessaly $way" "$baud" host.time sim.time line.out
  cd "$work"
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
  row "zmodem sz>rz" "$baud" host.time sim.time line.out
  cd "$work"
}

header() {
  printf '| %-15s | %6s | %7s | %8s | %8s | %8s | %8s | %8s | %8s | %10s |\n' \
    case baud KB "wall s" "host cpu" "peer cpu" "cpu/wall" "p50 ms" "p99 ms" efficiency
  printf '|%s|\n' "-----------------|--------|---------|----------|----------|----------|----------|----------|----------|------------"
}

# Wall and CPU from /usr/bin/time, turnaround and line use from the cable.
# Efficiency: the wire time of every byte both ways (the stop-and-wait limit:
# the line never idle) over the time the line was in use.
row() {
  local name=$1 baud=$2 host=$3 peer=$4 line=$5
  local kb=$((($(value "$line" to-peer) + $(value "$line" to-host)) / 1024))
  printf '| %-15s | %6s | %7s | %8s | %8s | %8s | %7.3f%% | %8.3f | %8.3f | %9.2f%% |\n' \
    "$name" "$baud" "$kb" "$(wall "$host")" "$(cpu "$host")" "$(cpu "$peer")" \
    "$(awk -v c="$(cpu "$host")" -v w="$(wall "$host")" 'BEGIN { print 100 * c / w }')" \
    "$(awk -v v="$(value "$line" p50-us)" 'BEGIN { print v / 1000 }')" \
    "$(awk -v v="$(value "$line" p99-us)" 'BEGIN { print v / 1000 }')" \
    "$(awk -v w="$(value "$line" wire-ms)" -v a="$(value "$line" active-ms)" \
      'BEGIN { print 100 * w / a }')" | tee -a "$work/rows"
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

cd "$work"
for baud in ${BENCH_BAUDS-9600 115200}; do
  kb=${BENCH_KB:-1024}
  [[ $baud != 9600 ]] || kb=${BENCH_KB_9600:-$kb}
  echo
  echo "paced line at $baud baud, a program of $kb KB:"
  header
  for case in ${BENCH_CASES-send receive zmodem}; do
    case $case in
      send | receive) tessaly_case "$work/$case-$baud" "$baud" "$kb" "$case" ;;
      zmodem) zmodem_case "$work/zmodem-$baud" "$baud" "$kb" ;;
      *) echo "unknown case: $case" >&2; exit 2 ;;
    esac
  done
  ratios "$baud"
done
[[ -n ${BENCH_RSS_MB-1 100} ]] || exit 0
echo
echo "peak memory of the host (unpaced pseudo-terminal):"
printf '| %-8s | %9s | %8s | %13s |\n' case program "wall s" "max RSS"
printf '|%s|\n' "----------|-----------|----------|---------------"
for mb in ${BENCH_RSS_MB-1 100}; do rss_case "$mb"; done
