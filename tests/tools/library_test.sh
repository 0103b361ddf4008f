#!/usr/bin/env bash
# The program library from the terminal, against cncsim on a
# pseudo-terminal, every commit read back with the git command: a send and
# a receive with --machine on the machine's branch, a failed send
# committing nothing, library release on main, compare (identical,
# differs, not released, not on the machine) with its exit statuses, the
# program directory left as it was and Ctrl-C cancelling it, library log
# and library diff.
set -euo pipefail
source "$(dirname "$0")/run_checks.sh"
host=$1
sim=$2
source "$(dirname "$0")/../support/background.sh"
command -v git > /dev/null || { echo "SKIP: git is not installed (scripts/install-deps.sh)"; exit 77; }
cd "$work"
mkdir -p store programs jobs press07
: > out.txt
: > err.txt

sim_pid=
# cncsim with options $@ on a new pseudo-terminal, named in press07.toml.
start_cncsim() {
  [[ -z $sim_pid ]] || { kill "$sim_pid"; wait "$sim_pid" || true; }
  : > sim.txt
  "$sim" --store store --answer-delay 20 "$@" > sim.txt 2>&1 &
  sim_pid=$!
  pids+=($!)
  wait_for sim.txt listening
  cat > press07.toml << TOML
machine = "press07"
port = "$(sed -n 's/^cncsim: listening on //p' sim.txt)"
work_dir = "press07/"
program_dir = "programs/"
job_dir = "jobs/"
extension = "NC"
library = "$work/library"
TOML
}
lib() { git -C "$work/library" "$@"; }
# run STATUS ARGS...: tessaly-dnc ARGS exits with STATUS.
run() {
  local want=$1 got=0
  shift
  "$host" "$@" > out.txt 2> err.txt < /dev/null || got=$?
  [[ $got == "$want" ]] || fail "$*: exit status $got, not $want"
}
trailers='%s|%an|%(trailers:key=Command-Id,valueonly,separator=)|%(trailers:key=Op,valueonly,separator=)|%(trailers:key=User,valueonly,separator=)|%(trailers:key=Outcome,valueonly,separator=)'
# The terminal's commits are its user's.
me=$(id -un)

start_cncsim
printf 'O0042 (FIRST)\r\nG01 X10\r\nM30\r\n' > programs/O0042.NC
printf 'O0001\r\nG01 Y5\r\nM30\r\n' > store/programs/O0001

# --- A send and a receive with --machine: a commit each ------------------------
run 0 --machine press07.toml --time-scale 0.05 --json SendProgramAndSetup O0042
sent=$(jq -r '.programs[0].commit' out.txt)
run 0 --machine press07.toml --time-scale 0.05 --answers 'select=O0001' ReceiveProgramAndSetup
got=$(lib log --format="$trailers" machines/press07 | sed 's/|r-[0-9a-f]\{16\}|/|ID|/')
[[ $got == "Received O0001 from press07|$me|ID|ReceiveProgramAndSetup|$me|completed
Sent O0042 to press07|$me|ID|SendProgramAndSetup|$me|completed" ]] ||
  fail "git log machines/press07 shows: $got"
[[ $(lib rev-parse machines/press07~1) == "$sent" ]] || fail "--json does not name the send's commit"
cmp -s <(lib show machines/press07:press07/O0001.NC) store/programs/O0001 ||
  fail "the branch does not hold the program received"

# --- A failed send commits nothing -------------------------------------------------
start_cncsim --refuse 0
before=$(lib rev-parse machines/press07)
run 3 --machine press07.toml --time-scale 0.05 SendProgramAndSetup O0042
[[ $(lib rev-parse machines/press07) == "$before" ]] || fail "a failed send made a commit"
start_cncsim

# --- library release ----------------------------------------------------------------
run 0 library release --machine press07.toml O0042 --message 'first cut'
released=$(lib rev-parse main)
[[ $(cat out.txt) == "released O0042 for press07: $released" ]] || fail "release said: $(cat out.txt)"
[[ $(lib log -1 --format=%B main | sed 's/r-[0-9a-f]\{16\}/ID/') == $'Released O0042 for press07\n\nfirst cut\n\nProgram: O0042\nCommand-Id: ID\nOp: Release\nUser: '"$me"$'\nOutcome: completed' ]] ||
  fail "the release's commit: $(lib log -1 --format=%B main)"
cmp -s <(lib show main:press07/O0042.NC) programs/O0042.NC || fail "main does not hold the program released"
run 2 library release --machine press07.toml ../O0042
[[ $(cat err.txt) == 'tessaly-dnc library: "program": the program name "../O0042" would leave the program directory
try: tessaly-dnc library --help' ]] || fail "a name leaving the program directory was not refused"

# --- compare: the four outcomes and their exit statuses ---------------------------------
programs_before=$(sha256sum programs/*)
run 0 compare --machine press07.toml --time-scale 0.05 O0042
[[ $(cat out.txt) == *'O0042  identical'* ]] || fail "compare identical"
sed -i 's/G01 X10/G01 X15/' store/programs/O0042
run 1 compare --machine press07.toml --time-scale 0.05 O0042 O0001 O0777
[[ $(grep -v '^fOpenComm\|^fCloseComm' out.txt) == "O0042  differs  (+1 -1)
  changed at the controller: committed $(lib rev-parse --short=10 machines/press07) on machines/press07
--- released/press07/O0042.NC
+++ machine/press07/O0042.NC
@@ -1,3 +1,3 @@
 O0042 (FIRST)
-G01 X10
+G01 X15
 M30
O0001  not released
O0777  not on the machine" ]] || fail "compare of three"
[[ $(lib log -1 --format=%s machines/press07) == 'O0042 changed at the controller of press07' ]] ||
  fail "the edit at the controller is no commit"
run 1 compare --machine press07.toml --time-scale 0.05 all
[[ $(lib log -1 --format=%s machines/press07) == 'O0042 changed at the controller of press07' &&
   $(lib rev-list --count machines/press07) == 3 ]] || fail "the same text again made a commit"
[[ $(sha256sum programs/*) == "$programs_before" ]] || fail "a compare changed the program directory"
[[ ! -e press07/compare.tmp ]] || fail "a compare left its scratch directory"
# Ctrl-C in the middle of a compare cancels it: exit status 3, no commit.
{ printf 'O0100 (LONG)\r\n'; head -c 20000 < <(yes $'G01 X123.456 Y78.901 F2000\r'); } > store/programs/O0100
start_cncsim --pace 9600
branch_before=$(lib rev-parse machines/press07)
"$host" compare --machine press07.toml --time-scale 0.05 O0100 > out.txt 2> err.txt < /dev/null &
compare_pid=$!
wait_for out.txt fOpenComm
sleep 1
kill -INT "$compare_pid"
got=0
wait "$compare_pid" || got=$?
[[ $got == 3 ]] || fail "an interrupted compare: exit status $got, not 3"
[[ $(lib rev-parse machines/press07) == "$branch_before" ]] || fail "an interrupted compare made a commit"
[[ ! -e press07/compare.tmp ]] || fail "an interrupted compare left its scratch directory"
rm store/programs/O0100
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=
run 3 compare --machine press07.toml --time-scale 0.05 O0042
start_cncsim

# --- library log and library diff ----------------------------------------------------
run 0 library log --machine press07.toml O0042
[[ $(cut -c 1-10,35- out.txt | sed 's/r-[0-9a-f]\{16\}/ID/') == "$(lib rev-parse --short=10 machines/press07)machine   $me  O0042 changed at the controller of press07  (CompareProgram ID)
$(lib rev-parse --short=10 main)released  $me  Released O0042 for press07  (Release ID)
${sent:0:10}machine   $me  Sent O0042 to press07  (SendProgramAndSetup ID)" ]] ||
  fail "library log O0042"
run 0 library log --machine press07.toml
[[ $(wc -l < out.txt) == 4 ]] || fail "library log of the machine lists $(wc -l < out.txt), not 4"
run 1 library diff --machine press07.toml O0042
[[ $(cat out.txt) == $'--- released/press07/O0042.NC\n+++ machine/press07/O0042.NC\n@@ -1,3 +1,3 @@\n O0042 (FIRST)\n-G01 X10\n+G01 X15\n M30' ]] ||
  fail "library diff O0042"
run 0 library diff --machine press07.toml O0042 "$sent" released
run 3 library diff --machine press07.toml O0042 no-such-tag
[[ $(cat err.txt) == 'tessaly-dnc library: no tag no-such-tag, nor a commit id' ]] || fail "a revision that is none"

# --- A machine without a library --------------------------------------------------------
sed -i '/^library/d' press07.toml
run 2 compare --machine press07.toml --time-scale 0.05 all
[[ $(cat err.txt) == 'tessaly-dnc compare: press07.toml names no program library: add library = "DIR" to it
try: tessaly-dnc compare --help' ]] || fail "a machine without a library"
run 0 --machine press07.toml --time-scale 0.05 SendProgramAndSetup O0042
[[ $(lib rev-list --count machines/press07) == 3 ]] || fail "a machine without a library committed"
finish "the program library from the terminal: sends, receives, release, compare, log and diff passed"
