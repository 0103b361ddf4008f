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
# A job schedule edited, sent and received back without a person.
mkdir -p jobs
expect_exit 0 --job-dir jobs/ --answers "job=42;jobs=1;program=42;sheets=10;stop=Y;ok;save" \
  EditJobSchedule
[[ $(stat -c %s jobs/J0042.SKD) == 1166 ]] || fail "the edited schedule is not 1166 bytes"
expect_exit 0 --simulate --job-dir jobs/ --answers "job=42" SendJobSchedule
grep -q "^PNO0042$" cnc-store/schedule.dat || fail "the controller did not get job 1"
if grep -q $'\r' cnc-store/schedule.dat; then fail "the schedule went out with CR"; fi
rm jobs/J0042.SKD
expect_exit 0 --simulate --job-dir jobs/ --answers "save" ReceiveJobSchedule
grep -q "\[ 1\] O0042  0    10     0  Y" out.txt || fail "the received schedule was not shown"
[[ $(stat -c %s jobs/J0042.SKD) == 1166 ]] || fail "the received schedule was not saved"

# A mail, answered from the script, reaches the simulated controller: the
# line break typed as \n arrives as CR LF, and nothing follows the body.
expect_exit 0 --simulate --store mail-store --answers \
  'from=OFFICE;to=MACHINE 7;subject=NEXT JOB;message=LOAD 2 SHEETS\nOF STEEL;send' Mail
grep -q "COMPLETED" out.txt || fail "the mail was not sent"
[[ $(tail -c 23 mail-store/mail/0001.txt) == $'LOAD 2 SHEETS\r\nOF STEEL' ]] ||
  fail "the controller did not get the mail's body as typed"

# A program to drive A: and back from it, through the drive map.
mkdir -p floppy parts back
printf 'O0042 (BRACKET)\nG01 X1.0\n' > parts/O0042.NC
expect_exit 0 --drive A=floppy/ RenameToVeldaii parts/O0042.NC O0042 0
[[ $(od -An -c floppy/O0042.NCP | tr -d ' \n') == 'O0042(BRACKET)\r\nG01X1.0\r\n' ]] ||
  fail "the floppy copy is not the program with CR LF line ends"
expect_exit 0 --drive A=floppy/ --program-dir back/ --extension NC --answers 'select=O0042' \
  RenameFromVeldaii
cmp -s floppy/O0042.NCP back/O0042.NC || fail "the copy from the floppy differs"
echo "tessaly-dnc: exit codes, the demo, a job schedule, a mail and the floppy copies passed"
