#!/usr/bin/env bash
# tessaly-dnc in the library's own windows ends as on the terminal. An error
# a person confirms in a box gives exit status 3 with the message repeated.
# Then the display goes away during a send: its X server is killed while the
# communication window is up. The host must not die with the display: the
# transfer is cancelled (DLE EOT on the line), the port closed and its lock
# removed, the trace written, one line on standard error says that the
# display was lost, and the exit status is that of dialogs nobody answered.
# The same when the display goes away under the question before a delete
# (nothing is deleted, and the No it leaves is nobody's), and under the file
# request (the library's own probe of it: nobody chose, nobody cancelled).
set -euo pipefail
host=$1 cncsim=$2 line=$3 file_probe=$4
source "$(dirname "$0")/../support/background.sh"

fail() {
  [[ -f $work/host.err ]] && cat "$work/host.err"
  echo "FAIL: $*"
  exit 1
}

command -v Xvfb > /dev/null && command -v xdotool > /dev/null || {
  echo "no Xvfb or xdotool: skipped"
  exit 0
}
cd "$work"
mkdir programs store locks
{
  printf 'O0001 (LONG)\r\n'
  head -c 60000 < <(yes $'G01 X123.456 Y78.901 F2000\r')
} > programs/O0001

# A virtual display of its own, in $xvfb and DISPLAY.
start_display() {
  rm -f display.out
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> display.out 2> /dev/null &
  xvfb=$!
  pids+=($xvfb)
  wait_for display.out '^[0-9]'
  export DISPLAY=":$(head -n 1 display.out)"
  # The pointer rests in a corner, away from the windows: a tooltip that
  # asks where it is just as the server goes crashes GDK itself.
  xdotool mousemove 1023 767
}
start_display
export GDK_BACKEND=x11 NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=memory TESSALY_LOCK_DIR=$work/locks ASAN_OPTIONS=detect_leaks=0

# Waits for a window titled $1 (a regular expression); its id in $w.
find_window() {
  w=
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1) || true
    [[ -n $w ]] && break
    sleep 0.1
  done
  [[ -n $w ]] || fail "no window \"$1\""
}

# Waits for a window titled $1 and types $2 into it.
type_into() {
  find_window "$1"
  shift
  timeout 20 xdotool windowfocus --sync "$w" && sleep 0.3 && xdotool type --delay 50 "$@"
}

# Waits for a window titled $1 and presses Return in it.
press_return_in() {
  find_window "$1"
  timeout 20 xdotool windowfocus --sync "$w" && sleep 0.3 && xdotool key Return
}

# Waits until process $1 has ended, at most 30 s after its display went away;
# its exit status in $status.
wait_after_display() {
  for _ in $(seq 300); do kill -0 "$1" 2> /dev/null || break; sleep 0.1; done
  kill -0 "$1" 2> /dev/null && fail "$2 still runs 30 s after the display went away"
  status=0
  wait "$1" || status=$?
}

status=0
"$host" --windows --simulate --store store/ --program-dir programs/ SendProgramAndSetup O0099 \
  < /dev/null > box.out 2> host.err &
box_host=$!
pids+=($box_host)
press_return_in '^TESSALYDNC$'
wait "$box_host" || status=$?
[[ $status == 3 ]] || fail "an error box confirmed by a person ended the host with $status, not 3"
grep -qx 'tessaly-dnc: Can not Open File: programs/O0099: No such file or directory' host.err ||
  fail "the error of the box was not repeated with its path and reason"

# A 9600-baud cable: the 60 KB take about a minute.
"$line" 9600 > line.out &
pids+=($!)
wait_for line.out '^peer '
"$cncsim" --store store --device "$(awk '$1 == "peer" { print $2 }' line.out)" --log sim.log \
  > sim.out &
sim=$!
pids+=($sim)
wait_for sim.out listening

port=$(awk '$1 == "host" { print $2 }' line.out)
lock=locks/LCK..$(basename "$(dirname "$port")")_$(basename "$port")
"$host" --windows --port "$port" --program-dir programs/ \
  --trace trace.log SendProgramAndSetup O0001 < /dev/null > host.out 2> host.err &
dnc=$!
pids+=($dnc)
found=
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^Communication with R5MT Machine$' > /dev/null 2>&1 &&
    found=1 && break
  sleep 0.1
done
[[ -n $found ]] || fail "the communication window never showed"
sleep 2
[[ -e $lock ]] || fail "no lock file $lock while the port is open"
kill -KILL "$xvfb"

wait_after_display "$dnc" "the host"
# The host ends by itself (not the toolkit's exit 1, not a signal), and as a
# run whose dialogs nobody answered ends on the terminal.
[[ $status == 4 ]] || fail "the host ended with $status, not 4"

[[ $(grep -c 'the display was lost' host.err) == 1 ]] ||
  fail "standard error does not say once that the display was lost"
[[ ! -e $lock ]] || fail "the lock file $lock was left"
[[ -s trace.log ]] || fail "the trace is empty"
sleep 1
kill "$sim"
wait "$sim" || true
[[ $(grep ' PC>CNC ' sim.log | tail -n 2 | awk '{ print $3 }' | tr '\n' ' ') == "10 04 " ]] ||
  fail "no DLE EOT at the end of the line"
[[ ! -e store/programs/O0001 ]] || fail "the controller kept a cut program"

# The question before a delete is up when the display goes away.
start_display
mkdir -p store/programs
printf 'O0042\r\nM30\r\n' > store/programs/O0042
"$host" --windows --simulate --store store/ DeleteSingleProgramAndSetup < /dev/null \
  > question.out 2> host.err &
asked=$!
pids+=($asked)
type_into '^Enter Part Program Number$' 42
xdotool key Return
find_window '^TESSALYDNC$'
sleep 0.5
kill -KILL "$xvfb"
wait_after_display "$asked" "the host"
[[ $status == 4 ]] || fail "a question whose display went away ended the host with $status, not 4"
[[ $(grep -c 'the display was lost' host.err) == 1 ]] ||
  fail "standard error does not say once that the display was lost under the question"
[[ -e store/programs/O0042 ]] || fail "O0042 was deleted though nobody answered"

# The file request is up when the display goes away.
start_display
LD_LIBRARY_PATH=$(dirname "$host") "$file_probe" > probe.out 2> probe.err &
probe=$!
pids+=($probe)
find_window '^Open$'
sleep 0.5
kill -KILL "$xvfb"
wait_after_display "$probe" "the file request"
[[ $status == 0 ]] || fail "the file request's probe ended with $status"
[[ $(cat probe.out) == "none unanswered=1" ]] ||
  fail "the file request whose display went away gave \"$(cat probe.out)\", not none unanswered=1"
[[ $(grep -c 'the display was lost' probe.err) == 1 ]] ||
  fail "standard error does not say once that the display was lost under the file request"
echo "the lost display cancelled the send, the question and the file request"
