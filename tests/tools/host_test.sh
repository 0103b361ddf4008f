#!/usr/bin/env bash
# tessaly-dnc as a person or a script runs it: its exit codes, and the demo
# run in a fresh directory, which must reach its end and leave the program
# back from the controller byte for byte, with its setup data.
set -euo pipefail
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  [[ -f out.txt ]] && cat out.txt
  echo "FAIL: $*"
  exit 1
}

expect_exit() {
  local want=$1
  shift
  local got=0
  "$host" "$@" > out.txt 2>&1 < /dev/null || got=$?
  [[ $got == "$want" ]] || fail "tessaly-dnc $* exited with $got, not $want"
}

expect_exit 2 SendProgramAndSetup
expect_exit 2 --simulate NoSuchExport
expect_exit 1 --port "$work/no-such-port" ReceiveDirectory
grep -q "Invalid Communication Handle" out.txt || fail "the open failure was not shown"

expect_exit 0 --demo
grep -qx "demo complete." out.txt || fail "the demo did not say it completed"
if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f-\xff]' out.txt; then
  fail "control characters reached the terminal"
fi

sent=tessaly-demo/programs
received=tessaly-demo/received
head -n 1 "$sent/O0042.NC" | grep -q "^O0042 (BRACKET)" || fail "the sample program's first line"
cmp -s "$sent/O0042.NC" tessaly-demo/cnc-store/programs/O0042 ||
  fail "the controller holds another program than the one sent"
cmp -s "$sent/O0042.NC" "$received/O0042.NC" || fail "the received program differs from the one sent"
[[ -f tessaly-demo/cnc-store/setup/S0042 ]] || fail "the controller got no setup data"
[[ $(stat -c %s "$received/O0042.SET") == 284 && $(stat -c %s "$received/O0042.GMT") == 696 ]] ||
  fail "the received setup files are not 284 and 696 bytes"
# The setup record comes back as it went; only its name field is filled in
# on the way (the editor leaves it empty for new setup data).
cmp -s -i 10 "$sent/O0042.SET" "$received/O0042.SET" || fail "the setup data changed on the way"
grep -q "O0042(BRACKET)" CNCDIR.DAT || fail "CNCDIR.DAT does not list O0042"
grep -q "\[0\] O0042 " out.txt || fail "the directory was not shown"
# The README's job schedule example as printed: in a fresh directory the
# missing jobs/ is named before anything can be typed and lost ...
jobs_answers="job=42;jobs=1,3;program=42;sheets=10;stop=Y;ok;program=7;hours=1;minutes=30;ok;save"
expect_exit 3 --job-dir jobs/ --answers "$jobs_answers" EditJobSchedule
grep -qx "tessaly-dnc: --job-dir jobs/: no such directory; mkdir -p jobs/ makes it" out.txt ||
  fail "the missing --job-dir was not named"
grep -q "^== EditJobSchedule" out.txt && fail "the editor ran on a missing directory"
# ... and with its mkdir line it edits, sends and receives back.
mkdir -p jobs
expect_exit 0 --job-dir jobs/ --answers "$jobs_answers" EditJobSchedule
[[ $(stat -c %s jobs/J0042.SKD) == 1166 ]] || fail "the edited schedule is not 1166 bytes"
expect_exit 0 --simulate --job-dir jobs/ --answers "job=42" SendJobSchedule
grep -q "^PNO0042$" cnc-store/schedule.dat || fail "the controller did not get job 1"
grep -q "^PNO0007$" cnc-store/schedule.dat || fail "the controller did not get job 3"
if grep -q $'\r' cnc-store/schedule.dat; then fail "the schedule went out with CR"; fi
expect_exit 0 --simulate --job-dir jobs/ --answers "save;yes" ReceiveJobSchedule
grep -q "\[ 1\] O0042  0    10     0  Y" out.txt || fail "the received schedule was not shown"
grep -q "\[ 3\] O0007  0     0     0  N  01:30:00" out.txt || fail "job 3 did not come back"
rm jobs/J0042.SKD
expect_exit 0 --simulate --job-dir jobs/ --answers "save" ReceiveJobSchedule
[[ $(stat -c %s jobs/J0042.SKD) == 1166 ]] || fail "the received schedule was not saved"
# A job named twice is marked once, so its entry editor opens.
expect_exit 0 --job-dir jobs/ --answers "job=43;jobs=1,1;program=43;ok;save" EditJobSchedule
grep -q "\[ 1\] O0043 " out.txt || fail "jobs=1,1 did not edit job 1"
# A schedule that cannot be written is named with the system's reason.
mkdir jobs/J0044.SKD
expect_exit 3 --job-dir jobs/ --answers "job=44;jobs=1;program=44;ok;save" EditJobSchedule
grep -qx "tessaly-dnc: Can not Open File: jobs/J0044.SKD: Is a directory" out.txt ||
  fail "the schedule's file message lacks its path and reason"

# A mail, answered from the script, reaches the simulated controller: the
# line break typed as \n arrives as CR LF, and nothing follows the body.
expect_exit 0 --simulate --store mail-store --answers \
  'from=OFFICE;to=MACHINE 7;subject=NEXT JOB;message=LOAD 2 SHEETS\nOF STEEL;send' Mail
grep -q "COMPLETED" out.txt || fail "the mail was not sent"
[[ $(tail -c 23 mail-store/mail/0001.txt) == $'LOAD 2 SHEETS\r\nOF STEEL' ]] ||
  fail "the controller did not get the mail's body as typed"

# The README's floppy example as printed: without floppy/ the drive root
# is named; with its mkdir and printf lines the program goes to drive A:
# and back.
floppy_to=(--drive A=floppy/ RenameToVeldaii parts/O0042.NC O0042 0)
expect_exit 3 "${floppy_to[@]}"
grep -qx "tessaly-dnc: --drive A=floppy/: no such directory; mkdir -p floppy/ makes it" out.txt ||
  fail "the missing drive root was not named"
mkdir -p floppy parts
printf 'O0042 (BRACKET)\nG01 X1.0\n' > parts/O0042.NC
expect_exit 0 "${floppy_to[@]}"
grep -qx 'wrote A:\\O0042.NCP (27 bytes)' out.txt || fail "the floppy copy was not listed"
[[ $(od -An -c floppy/O0042.NCP | tr -d ' \n') == 'O0042(BRACKET)\r\nG01X1.0\r\n' ]] ||
  fail "the floppy copy is not the program with CR LF line ends"
expect_exit 0 --drive A=floppy/ --program-dir parts/ --extension NC --answers 'select=O0042' \
  RenameFromVeldaii
grep -qx "wrote parts/O0042.NC (27 bytes)" out.txt || fail "the copy from the floppy was not listed"
cmp -s floppy/O0042.NCP parts/O0042.NC || fail "the copy from the floppy differs"
# A message of two lines reaches standard error as two lines, with the
# reason of the path the drive letter stands for.
mkdir -p floppy2/O0042.NCP
"$host" --drive A=floppy2/ RenameToVeldaii parts/O0042.NC O0042 0 > out.txt 2> err.txt < /dev/null &&
  fail "a copy onto a directory succeeded"
[[ $(cat err.txt) == $'tessaly-dnc: Can not Open File: A:\\O0042.NCP.\n  Check If Drive Ready.\n  floppy2/O0042.NCP: Is a directory' ]] ||
  { cat err.txt; fail "the floppy's message on standard error is not its lines with the reason"; }
echo "tessaly-dnc: exit codes, the demo, a job schedule, a mail and the floppy copies passed"
