#!/usr/bin/env bash
# tessaly-dnc --json: the export's result as one JSON object on standard
# output, the dialogs' lines on standard error, for a send, a receive of
# three programs of which one fails, and a cancel; the digests and sizes are
# checked against the simulator's store.
set -euo pipefail
source "$(dirname "$0")/run_checks.sh"
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p store/programs parts recv

# json WANT-STATUS ARGS...: runs the host with --json against the simulator.
json() {
  local want=$1
  shift
  local got=0
  "$host" --time-scale 0.05 --simulate --store store --json "$@" > out.txt 2> err.txt \
    < /dev/null || got=$?
  [[ $got == "$want" ]] || fail "$*: exit status $got, not $want"
}
digest() { sha256sum "$1" | cut -d' ' -f1; }
bytes() { stat -c %s "$1"; }

printf 'O1001\r\nG01 X10\r\nM30\r\n' > parts/O1001
json 0 --program-dir parts/ SendProgramAndSetup O1001
sent=$(digest store/programs/O1001)
[[ $sent == "$(digest parts/O1001)" ]] || fail "the store's copy differs from the program sent"
want='{"op": "SendProgramAndSetup", "outcome": "completed", "reason": "", "messages": [], '
want+='"programs": [{"name": "O1001", "outcome": "completed", "path": "parts/O1001", '
want+="\"bytes\": $(bytes parts/O1001), \"sha256\": \"$sent\"}]}"
[[ $(cat out.txt) == "$want" ]] || fail "send: the result is not $want"
grep -q "^== SendProgramAndSetup returned 2" err.txt || fail "send: the lines are not on stderr"

# Exchanges: the directory, then each program and its setup data: the 4th
# is O0002, whose block comes with a wrong check character.
for n in 1 2 3; do printf 'O000%s\r\nG0%s\r\n' "$n" "$n" > "store/programs/O000$n"; done
json 3 --program-dir recv/ --sim "--exchange 4 --bad-check 0" \
  --answers "select=O0001,O0002,O0003" ReceiveProgramAndSetup
program() {
  echo "{\"name\": \"$1\", \"outcome\": \"completed\", \"path\": \"recv/$1\", \"bytes\": $(bytes "store/programs/$1"), \"sha256\": \"$(digest "store/programs/$1")\"}"
}
want='{"op": "ReceiveProgramAndSetup", "outcome": "failed", "reason": "Data Not Received", '
want+='"messages": [{"code": 28, "text": "Link Fail - Check Sum Error"}, '
want+='{"code": 25, "text": "Link Fail - CNC Data Not Sent"}, '
want+='{"code": 34, "text": "Data Not Received"}], '
want+="\"programs\": [$(program O0001), "
want+='{"name": "O0002", "outcome": "failed", "path": null, "bytes": null, "sha256": null}, '
want+="$(program O0003)]}"
[[ $(cat out.txt) == "$want" ]] || fail "receive: the result is not $want"
[[ ! -e recv/O0002 ]] || fail "receive: the failed program was written"

json 0 --program-dir recv/ --answers "cancel" ReceiveProgramAndSetup
want='{"op": "ReceiveProgramAndSetup", "outcome": "cancelled", "reason": "cancelled by the user", '
want+='"messages": [], "programs": []}'
[[ $(cat out.txt) == "$want" ]] || fail "cancel: the result is not $want"

# Refused before the line: the result still comes, as one object.
got=0
"$host" --port /dev/null/none --json ReceiveDirectory > out.txt 2> err.txt < /dev/null || got=$?
[[ $got == 1 ]] || fail "refused: exit status $got, not 1"
grep -q '^{"op": "ReceiveDirectory", "outcome": "refused", "reason": "the port did not open: ' \
  out.txt || fail "refused: no refusal on standard output"

finish "tessaly-dnc --json: send, receive with a failure, cancel and refusal passed"
