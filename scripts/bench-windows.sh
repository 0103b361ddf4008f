#!/usr/bin/env bash
# Shows what the library's windows cost the processor, on a virtual X display:
# a transfer of 100 blocks with the communication window on screen, on a line
# paced at BAUD (default 9600; the run then lasts about a minute), and the
# setup editor left open for ten seconds with nothing happening. Prints the
# figures; builds first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
if [[ -z ${TESSALY_BENCH_INSIDE:-} ]]; then
  scripts/install-deps.sh
  [[ -x build/bench-windows && -x build/tessaly-dnc ]] || scripts/build.sh build
  export TESSALY_BENCH_INSIDE=1 GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi

echo "== a transfer of 100 blocks with the communication window on screen"
build/bench-windows "${1:-9600}"

echo "== the setup editor open for 10 s, nobody at it"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$top/build/tessaly-dnc" --windows EditSetup O0001 > /dev/null &
pid=$!
w=
for _ in $(seq 100); do
  w=$(xdotool search --onlyvisible --name '^TESSALYDNC$' 2>/dev/null | head -n 1) && [[ -n $w ]] && break
  sleep 0.1
done
xdotool windowfocus --sync "$w" key alt+y  # yes, make new setup data
sleep 1
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" \
  'BEGIN { printf "cpu %.3f s in 10 s: %.2f%% of one core\n", t / hz, 100 * t / hz / 10 }'
for _ in $(seq 50); do
  w=$(xdotool search --onlyvisible --name '^Edit Setup File$' 2>/dev/null | head -n 1) && [[ -n $w ]] && break
  sleep 0.1
done
xdotool windowfocus --sync "$w" key Escape
wait "$pid"
