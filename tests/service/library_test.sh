#!/usr/bin/env bash
# The program library through tessaly-dncd, against cncsim and a mosquitto
# of the test's own, every commit read back with the git command: a send
# and a receive on the machine's branch with their trailers, a failed send
# committing nothing, releases on main from two services at once, a send
# of an older version byte for byte, and compares (identical, differs,
# not released, not on the machine, cancelled) that leave the program
# directory as it was, and tessaly-dnc remote printing a compare as
# tessaly-dnc compare does.
set -euo pipefail
dncd=$1 cncsim=$2 host=$3
source "$(dirname "$0")/../support/background.sh"
fail() {
  echo "FAIL: $*"
  for log in daemon-press07.err daemon-press08.err; do
    [[ -f $work/$log ]] && { echo "--- $log"; tail -n 20 "$work/$log"; }
  done
  exit 1
}
source "$(dirname "$0")/broker.sh"
for tool in git jq; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh)"; exit 77; }
done
cd "$work"

free_loopback_ports 1
port=$base
start_broker "$port" <<< "listener $port 127.0.0.1
allow_anonymous true"
mosquitto_sub -p "$port" -v -t 'plant1/dnc/+/result' -t 'plant1/dnc/+/state' -t 'plant1/dnc/+/progress' > sub.txt &
pids+=($!)
sleep 0.3

lib() { git -C "$work/library" "$@"; }
command() { mosquitto_pub -p "$port" -q 1 -t "plant1/dnc/$1/cmd" -m "$2"; }
# The result of command $2 of machine $1, once it came.
result() {
  local line
  for _ in $(seq 1200); do
    line=$(grep "^plant1/dnc/$1/result {\"id\": \"$2\"" sub.txt | tail -n 1 || true)
    [[ -n $line ]] && { echo "${line#* }"; return; }
    sleep 0.05
  done
  fail "no result of $2"
}
field() { jq -r "$3" <<< "$(result "$1" "$2")"; }
expect() {
  [[ $(field "$1" "$2" .outcome) == "$3" ]] || fail "$2: $(result "$1" "$2")"
}
# What each compared program of command $2 came to: "NAME VERDICT ..." lines.
verdicts() { field "$1" "$2" '.programs[] | "\(.name) \(.compare.verdict // .outcome)"'; }
digest_of_programs() { (cd programs-"$1" && sha256sum * 2> /dev/null) || true; }

# cncsim for machine $1 with options $2...; sets sim_port.
start_cncsim() {
  local machine=$1
  shift
  mkdir -p "store-$machine/programs"
  : > "sim-$machine.txt"
  "$cncsim" --store "store-$machine" "$@" > "sim-$machine.txt" &
  pids+=($!)
  sim_pids[$machine]=$!
  for _ in $(seq 200); do
    sim_port=$(sed -n 's/^cncsim: listening on //p' "sim-$machine.txt")
    [[ -n $sim_port ]] && return
    sleep 0.05
  done
  fail "cncsim did not start"
}
declare -A sim_pids daemon_pids
# tessaly-dncd for machine $1 on port $2, with the library.
start_daemon() {
  mkdir -p "work-$1" "programs-$1" "jobs-$1"
  cat > "$1.toml" << TOML
machine = "$1"
port = "$2"
work_dir = "$work/work-$1/"
program_dir = "$work/programs-$1/"
job_dir = "$work/jobs-$1/"
library = "$work/library"
[mqtt]
url = "mqtt://127.0.0.1:$port"
prefix = "plant1/dnc"
TOML
  "$dncd" --config "$1.toml" --time-scale 0.05 2>> "daemon-$1.err" &
  daemon_pids[$1]=$!
  pids+=($!)
  for _ in $(seq 200); do
    grep -q "^plant1/dnc/$1/state .*\"link\":\"idle\"" sub.txt && return
    sleep 0.05
  done
  fail "tessaly-dncd for $1 did not come up"
}
stop_daemon() {
  kill -TERM "${daemon_pids[$1]}"
  wait "${daemon_pids[$1]}" || fail "tessaly-dncd for $1 did not stop cleanly"
  kill "${sim_pids[$1]}"
  wait "${sim_pids[$1]}" || true
}

first=$'O0042 (FIRST)\r\nG01 X10\r\nM30\r\n'
second=$'O0042 (SECOND)\r\nG01 X20\r\nM30\r\n'

# --- A send and a receive: a commit each on the machine's branch ---------------
start_cncsim press07
start_daemon press07 "$sim_port"
command press07 "$(jq -nc --arg text "$first" '{id:"c-send",op:"SendProgramAndSetup",program:"O0042",text:$text,user:"paula"}')"
expect press07 c-send completed
printf 'O0001\r\nG01 Y5\r\nM30\r\n' > store-press07/programs/O0001
command press07 '{"id":"c-recv","op":"ReceiveProgramAndSetup","programs":["O0001"],"replace":true}'
expect press07 c-recv completed
got=$(lib log --format='%H|%an|%s|%(trailers:key=Command-Id,valueonly,separator=)|%(trailers:key=Op,valueonly,separator=)|%(trailers:key=User,valueonly,separator=)|%(trailers:key=Outcome,valueonly,separator=)' machines/press07)
want="$(field press07 c-recv '.programs[0].commit')|tessaly-dncd|Received O0001 from press07|c-recv|ReceiveProgramAndSetup||completed
$(field press07 c-send '.programs[0].commit')|paula|Sent O0042 to press07|c-send|SendProgramAndSetup|paula|completed"
[[ $got == "$want" ]] || fail "git log machines/press07 shows
$got
and not
$want"
[[ $(lib show machines/press07:press07/O0042.NC) == "$(cat store-press07/programs/O0042)" ]] ||
  fail "the branch does not hold the program as sent"
cmp -s <(lib show machines/press07:press07/O0001.NC) store-press07/programs/O0001 ||
  fail "the branch does not hold the program as received"
[[ -z $(lib rev-parse -q --verify main || true) ]] || fail "a transfer released something"

# --- A failed send commits nothing ------------------------------------------------
start_cncsim press08 --refuse 0
start_daemon press08 "$sim_port"
command press08 "$(jq -nc --arg text "$first" '{id:"c-refused",op:"SendProgramAndSetup",program:"O0042",text:$text}')"
expect press08 c-refused failed
[[ -z $(lib rev-parse -q --verify machines/press08 || true) ]] || fail "a failed send made a commit"
[[ $(field press08 c-refused '.programs[0].commit') == null ]] || fail "a failed send names a commit"

# --- Two services releasing at once: every release lands on main -----------------
publishers=()
for i in $(seq 1 15); do
  for machine in press07 press08; do
    command "$machine" "$(jq -nc --arg text "O0050 ($machine $i)"$'\r\nM30\r\n' --arg id "r-$machine-$i" \
      '{id:$id,op:"Release",program:"O0050",text:$text,message:"round \($id)"}')" &
    publishers+=($!)
  done
done
wait "${publishers[@]}"
for i in $(seq 1 15); do
  for machine in press07 press08; do expect "$machine" "r-$machine-$i" completed; done
done
[[ $(lib rev-list --count main) == 30 ]] || fail "main holds $(lib rev-list --count main) releases, not 30"
for machine in press07 press08; do
  [[ $(lib log --format=%s main -- "$machine/O0050.NC" | sort -u) == "Released O0050 for $machine" ]] ||
    fail "the releases of $machine are not all there"
  [[ $(lib log --format=%s main -- "$machine/O0050.NC" | wc -l) == 15 ]] || fail "$machine: a release was lost"
done
stop_daemon press08

# --- Release, and a send of the older version --------------------------------------
command press07 '{"id":"c-rel1","op":"Release","program":"O0042","message":"first cut","user":"paula"}'
expect press07 c-rel1 completed
released=$(field press07 c-rel1 '.programs[0].commit')
[[ $(lib rev-parse main) == "$released" ]] || fail "the release is not main's tip"
[[ $(lib log -1 --format=%an%n%B main) == $'paula\nReleased O0042 for press07\n\nfirst cut\n\nProgram: O0042\nCommand-Id: c-rel1\nOp: Release\nUser: paula\nOutcome: completed' ]] ||
  fail "the release's commit: $(lib log -1 --format=%B main)"
cmp -s <(lib show main:press07/O0042.NC) <(printf '%s' "$first") || fail "main does not hold the released text"
lib tag first-cut "$released"
command press07 "$(jq -nc --arg text "$second" '{id:"c-rel2",op:"Release",program:"O0042",text:$text}')"
expect press07 c-rel2 completed
for revision in first-cut "${released:0:8}"; do
  command press07 "{\"id\":\"c-old-$revision\",\"op\":\"SendProgramAndSetup\",\"program\":\"O0042\",\"revision\":\"$revision\"}"
  expect press07 "c-old-$revision" completed
  cmp -s store-press07/programs/O0042 <(printf '%s' "$first") || fail "$revision: not the older text byte for byte"
  [[ $(field press07 "c-old-$revision" '.programs[0].revision') == "$released" ]] ||
    fail "$revision: the result does not name the commit it came from"
  [[ $(lib log -1 --format=%s%n%\(trailers:key=Revision,valueonly\) machines/press07) == $'Sent O0042 to press07\n'"$released" ]] ||
    fail "$revision: the send's commit does not name its revision"
done
command press07 '{"id":"c-released","op":"SendProgramAndSetup","program":"O0042","revision":"released"}'
expect press07 c-released completed
cmp -s store-press07/programs/O0042 <(printf '%s' "$second") || fail "released: not the released text"
command press07 '{"id":"c-nothing","op":"SendProgramAndSetup","program":"O0042","revision":"no-such-tag"}'
expect press07 c-nothing failed
[[ $(field press07 c-nothing .reason) == 'the revision "no-such-tag" cannot be sent: no tag no-such-tag, nor a commit id' ]] ||
  fail "c-nothing: $(field press07 c-nothing .reason)"

# --- Compare: identical, differs, not released, not on the machine --------------
before=$(digest_of_programs press07)
command press07 '{"id":"c-cmp1","op":"CompareProgram","programs":["O0042","O0001","O0777"]}'
expect press07 c-cmp1 completed
[[ $(verdicts press07 c-cmp1) == $'O0042 identical\nO0001 not released\nO0777 not on the machine' ]] ||
  fail "c-cmp1: $(verdicts press07 c-cmp1)"
# An edit at the controller: the diff names the line, the branch gets it.
sed -i 's/G01 X20/G01 X25/' store-press07/programs/O0042
branch_before=$(lib rev-parse machines/press07)
command press07 '{"id":"c-cmp2","op":"CompareProgram","programs":["O0042"]}'
expect press07 c-cmp2 completed
[[ $(verdicts press07 c-cmp2) == "O0042 differs" ]] || fail "c-cmp2: $(verdicts press07 c-cmp2)"
[[ $(field press07 c-cmp2 '.programs[0].compare | "\(.added) \(.removed) \(.released)"') == "1 1 $(lib rev-parse main)" ]] ||
  fail "c-cmp2: $(field press07 c-cmp2 '.programs[0].compare')"
[[ $(field press07 c-cmp2 '.programs[0].compare.diff') == *$'\n-G01 X20\n+G01 X25\n'* ]] ||
  fail "c-cmp2: the diff does not name the changed line: $(field press07 c-cmp2 '.programs[0].compare.diff')"
[[ $(lib log -1 --format=%s machines/press07) == "O0042 changed at the controller of press07" &&
   $(lib rev-parse machines/press07~1) == "$branch_before" ]] || fail "c-cmp2: no commit of the change"
cmp -s <(lib show machines/press07:press07/O0042.NC) store-press07/programs/O0042 ||
  fail "c-cmp2: the branch does not hold the controller's text"
# The same text again: no commit, as the branch has it.
command press07 '{"id":"c-cmp3","op":"CompareProgram","programs":"all"}'
expect press07 c-cmp3 completed
[[ $(lib rev-list --count "$branch_before"..machines/press07) == 1 ]] || fail "c-cmp3: an unchanged text was committed"
[[ $(verdicts press07 c-cmp3 | sort) == $'O0001 not released\nO0042 differs\nO0050 not on the machine' ]] ||
  fail "c-cmp3: $(verdicts press07 c-cmp3)"
[[ $(digest_of_programs press07) == "$before" ]] || fail "a compare changed the program directory"
[[ ! -e work-press07/compare.tmp ]] || fail "a compare left its scratch directory"
# From a script's terminal: the verdicts and the diff, as tessaly-dnc compare prints them.
"$host" remote --broker "mqtt://127.0.0.1:$port" --prefix plant1/dnc --machine press07 \
  CompareProgram programs=O0042,O0001 > remote.txt 2>&1 || fail "remote compare: $(cat remote.txt)"
grep -qx 'O0042  differs  (+1 -1)' remote.txt && grep -qx '+G01 X25' remote.txt &&
  grep -qx 'O0001  not released' remote.txt || fail "remote compare printed: $(cat remote.txt)"
stop_daemon press07

# --- A cancelled compare commits nothing -------------------------------------------
{ printf 'O0100 (LONG)\r\n'; head -c 20000 < <(yes $'G01 X123.456 Y78.901 F2000\r'); } > store-press08/programs/O0100
start_cncsim press08 --pace 9600
start_daemon press08 "$sim_port"
before=$(digest_of_programs press08)
command press08 '{"id":"c-cancel","op":"CompareProgram","programs":["O0100"]}'
for _ in $(seq 600); do
  grep -q '^plant1/dnc/press08/progress {"id":"c-cancel".*"RECEIVING PART PROGRAM"' sub.txt && break
  sleep 0.05
done
mosquitto_pub -p "$port" -q 1 -t plant1/dnc/press08/cancel -m '{"id":"c-cancel"}'
expect press08 c-cancel cancelled
[[ -z $(lib rev-parse -q --verify machines/press08 || true) ]] || fail "a cancelled compare made a commit"
[[ $(field press08 c-cancel '[.programs[].compare] | map(select(. != null)) | length') == 0 ]] ||
  fail "a cancelled compare gave verdicts"
[[ $(digest_of_programs press08) == "$before" && ! -e work-press08/compare.tmp ]] ||
  fail "a cancelled compare changed the program directory or left its scratch directory"
stop_daemon press08
[[ -z $(lib fsck --no-progress --no-dangling 2>&1) ]] || fail "the repository is not sound"
echo "the program library: sends, receives, releases from two services at once, older versions, compares passed"
