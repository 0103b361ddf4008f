#!/usr/bin/env bash
# A person watching a 50 KB send at 9600 baud: on an 80-column terminal one
# status line redrawn in place, with bytes, total, rate and time left, read
# from a tmux screen; into a pipe one line per change of step or tenth. A
# 20 KB receive shows the same figures, counted from the file as it grows.
set -euo pipefail
host=$1
work=$(mktemp -d)
socket=tessaly-progress-$$
cleanup() {
  tmux -L "$socket" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir -p screen/parts pipe/parts
{
  printf 'O0050 (FIFTY K)\r\n'
  for i in $(seq 1000 4000); do printf 'X%d.000 Y%d.5\r\n' "$i" "$i"; done
} > lines.txt
head -c 51200 lines.txt > screen/parts/O0050
[[ $(stat -c %s screen/parts/O0050) == 51200 ]] || fail "the program is not 51200 bytes"
cp screen/parts/O0050 pipe/parts/O0050
run=("$host" --simulate --sim "--pace 9600 --pace-in 9600 --memory 100000" --program-dir parts/
     SendProgramAndSetup O0050)

tmux -L "$socket" new-session -d -x 80 -y 30 -c "$work/screen" \
  "$(printf '%q ' "${run[@]}"); echo EXIT=\$?; sleep 600"
(cd pipe && "${run[@]}" < /dev/null 2>&1 | cat > out.txt) &
pipe_run=$!

# A receive into a pipe at the same time.
mkdir -p receive/store/programs receive/recv
head -c 20480 lines.txt > receive/store/programs/O0020
(cd receive && "$host" --simulate --store store/ --sim "--pace 9600 --pace-in 9600" \
   --program-dir recv/ --answers "select=O0020" ReceiveProgramAndSetup < /dev/null 2>&1 |
   cat > out.txt) &
receive_run=$!

screen() { tmux -L "$socket" capture-pane -p; }
status_lines() { grep -c "\[SENDING PART PROGRAM\]" <<< "$1" || true; }

# Under way: one line, redrawn, with the figures.
figures='[0-9]*/51200 bytes ([0-9]*%)  [0-9]* B/s  [0-9]*:[0-9][0-9] left'
for _ in $(seq 300); do grep -q "$figures" <<< "$(screen)" && break; sleep 0.1; done
first=$(screen)
grep -q "$figures" <<< "$first" || fail "no bytes, total, rate and time left on the screen: $first"
sleep 3
second=$(screen)
[[ $(status_lines "$first") == 1 && $(status_lines "$second") == 1 ]] ||
  fail "the status line was not redrawn in place: $second"
[[ $(grep "SENDING PART" <<< "$first") != $(grep "SENDING PART" <<< "$second") ]] ||
  fail "the status line did not move on in 3 seconds"

# At the end: still one line, complete.
for _ in $(seq 1200); do grep -q "^EXIT=" <<< "$(screen)" && break; sleep 0.1; done
last=$(screen)
grep -q "^EXIT=0" <<< "$last" || fail "the send did not end with exit status 0: $last"
[[ $(status_lines "$last") == 1 ]] || fail "more than one status line at the end: $last"
grep -q "51200/51200 bytes (100%)  in [0-9]*:[0-9][0-9]  COMPLETED" <<< "$last" || fail "no COMPLETED line: $last"

# Into a pipe: a line per step and per tenth, no carriage return.
wait "$pipe_run"
lines=$(grep -c "\[SENDING PART PROGRAM\]" pipe/out.txt)
((lines >= 10 && lines <= 16)) || fail "$lines status lines into the pipe"
grep -q $'\r' pipe/out.txt && fail "carriage returns went into the pipe"
grep "\[SENDING PART PROGRAM\]" pipe/out.txt | grep -o '([0-9]*%)' | tr -d '(%)' |
  sort -n -c || fail "the tenths did not rise line by line"
grep "\[SENDING PART PROGRAM\]" pipe/out.txt | tail -n 1 | grep -q "COMPLETED" ||
  fail "the pipe's last status line is not COMPLETED"
# The receive: bytes of the directory's size, rate and time left while it
# runs, rising, and complete at the end.
wait "$receive_run"
received=$(grep "\[RECEIVING PART PROGRAM\]" receive/out.txt)
grep -q "O0020  [0-9]*/20480 bytes ([0-9]*%)  [0-9]* B/s  [0-9]*:[0-9][0-9] left  LINK ACTIVE" \
  <<< "$received" || fail "no bytes, total, rate and time left while receiving: $received"
grep -o '([0-9]*%)' <<< "$received" | tr -d '(%)' | sort -n -c ||
  fail "the receive's figures did not rise line by line: $received"
tail -n 1 <<< "$received" | grep -q "20480/20480 bytes (100%)  in [0-9]*:[0-9][0-9]  COMPLETED" ||
  fail "the receive's last status line is not complete: $received"
cmp -s receive/store/programs/O0020 receive/recv/O0020 || fail "the received program differs"
echo "tessaly-dnc: progress on a screen and into a pipe passed"
